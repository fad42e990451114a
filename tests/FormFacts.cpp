// The sample's form description as the tests' scripts and the fuzzer take it, read with the
// layer's own parser. A build tool:
//
//   form-facts shell <description> <file>       writes each object's place, size and caption
//                                               (Described.h) as shell assignments, which the
//                                               end-to-end scripts source and reader.py reads
//   form-facts seeds <description> <directory>  writes the fuzzer's seeds into the directory:
//                                               the description itself, and the description
//                                               with each fault of FormFaults.h
//   form-facts fault <description> <fault> <file> <message file>
//                                               writes the description with one fault of
//                                               FormFaults.h, by name, and the message that
//                                               the reader must refuse it with
//
// A fault whose edit no longer applies to the description fails the build, saying which.

#include "Described.h"
#include "FormFaults.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

std::string Read(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error(std::string("cannot read ") + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// 'text' for the shell: a quote inside is ended, escaped and begun again.
std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Written whole or not at all: into a new file that then takes the place of the old one.
void WriteFile(const std::filesystem::path& file, const std::string& text)
{
    const std::filesystem::path part = file.string() + ".part";
    {
        std::ofstream out(part, std::ios::binary);
        out << text;
        if (!out.flush())
            throw std::runtime_error("cannot write " + part.string());
    }
    std::filesystem::rename(part, file);
}

void WriteShell(const char* path, const std::filesystem::path& file)
{
    const std::vector<DescribedObject> objects = DescribedObjects(ParseFormText(Read(path), path));
    std::ostringstream out;
    out << "# " << path << " as the layer reads it; places and sizes in Qt's logical pixels.\n";
    std::string names;
    for (const DescribedObject& o : objects)
        names += (names.empty() ? "" : " ") + o.name;
    out << "FORM_OBJECTS=" << Quoted(names) << '\n';
    for (const DescribedObject& o : objects) {
        if (o.hasRect)
            out << o.name << "_Left=" << o.rect.left() << '\n'
                      << o.name << "_Top=" << o.rect.top() << '\n'
                      << o.name << "_Width=" << o.rect.width() << '\n'
                      << o.name << "_Height=" << o.rect.height() << '\n';
        if (o.hasCaption)
            out << o.name << "_Caption=" << Quoted(o.caption.toStdString()) << '\n';
    }
    WriteFile(file, out.str());
}

// "missing =" -> missing, "not a Boolean" -> not-a-boolean
std::string FileName(const std::string& name)
{
    std::string file;
    for (const char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            file += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        else if (!file.empty() && file.back() != '-')
            file += '-';
    }
    while (!file.empty() && file.back() == '-')
        file.pop_back();
    return file + ".dfm";
}

int WriteSeeds(const char* path, const std::filesystem::path& directory)
{
    const std::string sample = Read(path);
    std::filesystem::create_directories(directory);
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        if (entry.path().extension() == ".dfm")
            std::filesystem::remove(entry.path());
    const auto write = [&](const std::string& name, const std::string& text) { WriteFile(directory / name, text); };
    for (const FormFault& fault : FormFaults) {
        std::string text = sample;
        if (!WithFault(fault, text)) {
            std::cerr << "form-facts: the fault '" << fault.name << "' does not apply to " << path
                      << ": it has no '" << fault.from << "'\n";
            return 1;
        }
        write(FileName(fault.name), text);
    }
    write("sample.dfm", sample);  // last: the build's mark that the seeds are all there
    return 0;
}

int WriteFault(const char* path, const std::string& name, const std::filesystem::path& file,
               const std::filesystem::path& messageFile)
{
    for (const FormFault& fault : FormFaults) {
        if (fault.name != name)
            continue;
        std::string text = Read(path);
        if (!WithFault(fault, text)) {
            std::cerr << "form-facts: the fault '" << name << "' does not apply to " << path << "\n";
            return 1;
        }
        WriteFile(messageFile, std::string(fault.message) + "\n");
        WriteFile(file, text);
        return 0;
    }
    std::cerr << "form-facts: FormFaults.h has no fault '" << name << "'\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    try {
        if (command == "shell" && argc == 4) {
            WriteShell(argv[2], argv[3]);
            return 0;
        }
        if (command == "seeds" && argc == 4)
            return WriteSeeds(argv[2], argv[3]);
        if (command == "fault" && argc == 6)
            return WriteFault(argv[2], argv[3], argv[4], argv[5]);
    } catch (const std::exception& e) {
        std::cerr << "form-facts: " << e.what() << '\n';
        return 1;
    }
    std::cerr << "usage: form-facts shell <description> <file> | seeds <description> <directory> | "
                 "fault <description> <fault> <file> <message file>\n";
    return 2;
}
