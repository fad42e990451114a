#pragma once
// The program's entry point, as the program writes it. The layer's own main (Main.cpp)
// creates Application, calls WinMain, runs the exit processing and returns WinMain's result
// as the process's exit code. The four arguments carry nothing a program here needs.

using HINSTANCE = struct HINSTANCE__*;
using LPSTR = char*;
#define WINAPI

int WINAPI WinMain(HINSTANCE Instance, HINSTANCE PrevInstance, LPSTR CmdLine, int CmdShow);
