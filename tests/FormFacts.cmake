# form-facts (FormFacts.cpp): the sample's form description as the tests' scripts and the
# fuzzer's seeds take it. A build tool, not part of the program: built from the layer's
# parser alone and without the sanitizers, so that it runs at build time in every build.
if(NOT TARGET form-facts)
    add_executable(form-facts ${CMAKE_CURRENT_LIST_DIR}/FormFacts.cpp ${PROJECT_SOURCE_DIR}/platform/base/AnsiString.cpp
        ${PROJECT_SOURCE_DIR}/platform/forms/FormScale.cpp ${PROJECT_SOURCE_DIR}/platform/forms/FormText.cpp)
    target_include_directories(form-facts PRIVATE ${PROJECT_SOURCE_DIR}/platform ${PROJECT_SOURCE_DIR}/platform/base
        ${PROJECT_SOURCE_DIR}/platform/forms)
    target_link_libraries(form-facts PRIVATE Qt6::Core)
    set_target_properties(form-facts PROPERTIES AUTOMOC OFF COMPILE_OPTIONS "-Wall;-Wextra;-Wpedantic" LINK_OPTIONS "")
endif()
