// Build-time tool: checks the on-screen texts and writes the C++ source that
// defines them.  Usage: zt-textgen TEXTS.txt OUT.cpp
#include "assets/texts/TextForm.h"
#include "tools/AtomicFile.h"

#include <cstdio>
#include <fstream>
#include <iterator>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: zt-textgen TEXTS.txt OUT.cpp\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "zt-textgen: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ScreenTexts texts;
    std::string error = ReadProgramTexts(source, texts);
    if (!error.empty()) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::string out = TextsSource(texts);
    return WriteFileAtomically(argv[2], out.data(), out.size()) ? 0 : 1;
}
