// Build-time tool: the web runtime of made disks, one page that holds the
// web edition whole (its page, its scripts bundled, its audio worklet and
// its program's module) and an empty place for a disk's items, so that a
// made disk plays from a file, offline.
//   zt-webruntime OUT.html PAGE.html ENTRY.js WORKLET.js MODULE.wasm
// The scripts are ES modules that import names from each other; each is
// bundled as a function that returns its exports.  The module page-files.js
// (where the site's page finds its files) is replaced by disk-page-files.js
// (where the page finds them inlined).  The module is stored deflated (zlib),
// which the page inflates with the browser's DecompressionStream: it costs
// the page a third less than the module's bytes would.
#include "tools/AtomicFile.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <zlib.h>

namespace {

constexpr const char* kSiteFiles = "./page-files.js";
constexpr const char* kInlinedFiles = "./disk-page-files.js";

struct Failure {
    std::string message;
};

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Failure{"cannot read " + path};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Folder(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

bool StartsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

// "module_program" for "./program.js".
std::string ModuleVariable(const std::string& name)
{
    std::string variable = "module_";
    for (char c : name.substr(name.rfind('/') + 1, name.size() - name.rfind('/') - 4))
        variable += isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return variable;
}

class Bundler {
public:
    explicit Bundler(std::string folder) : folder_(std::move(folder)) {}

    // The entry's bundle: its imports first, each once, then the entry.
    std::string Bundle(const std::string& entry)
    {
        std::string out;
        Add("./" + entry, out, true);
        return out;
    }

private:
    void Add(std::string name, std::string& out, bool entry)
    {
        if (name == kSiteFiles) name = kInlinedFiles;
        if (added_.count(name)) return;
        if (!StartsWith(name, "./")) throw Failure{"only imports of ./NAME.js are bundled, not " + name};
        std::istringstream lines(ReadFile(folder_ + name.substr(2)));
        std::string line;
        std::string body;
        std::vector<std::string> exports;
        while (std::getline(lines, line)) {
            if (StartsWith(line, "import ")) {
                // import { a, b as c } from './x.js';
                const size_t open = line.find('{'), close = line.find('}'), quote = line.find('\'', close);
                const size_t end = quote == std::string::npos ? quote : line.find('\'', quote + 1);
                if (open == std::string::npos || close == std::string::npos || end == std::string::npos)
                    throw Failure{name + ": only named imports are bundled: " + line};
                std::string names = line.substr(open + 1, close - open - 1);
                for (size_t as; (as = names.find(" as ")) != std::string::npos;) names.replace(as, 4, ": ");
                const std::string from = line.substr(quote + 1, end - quote - 1);
                Add(from, out, false);
                body += "const {" + names + "} = " + ModuleVariable(from == kSiteFiles ? kInlinedFiles : from) + ";\n";
                continue;
            }
            if (StartsWith(line, "export ")) {
                line = line.substr(7);
                std::istringstream words(line);
                std::string word;
                while (words >> word &&
                       (word == "async" || word == "function" || word == "class" || word == "const" || word == "let")) {
                }
                const size_t stop = word.find_first_of("(=:{ ");
                word = word.substr(0, stop);
                if (word.empty() || word == "default" || word[0] == '{')
                    throw Failure{name + ": only exports of declarations are bundled: export " + line};
                exports.push_back(word);
            }
            body += line + "\n";
        }
        added_.insert(name);
        out += "// " + name.substr(2) + "\n";
        if (entry) {
            out += "(async () => {\n" + body + "})();\n";
            return;
        }
        out += "const " + ModuleVariable(name) + " = (() => {\n" + body + "return {";
        for (size_t i = 0; i < exports.size(); ++i) out += (i ? ", " : " ") + exports[i];
        out += " };\n})();\n";
    }

    std::string folder_;
    std::set<std::string> added_;
};

std::string Base64(const std::string& bytes)
{
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t n = static_cast<uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 2]);
        text += kDigits[n >> 18 & 63];
        text += kDigits[n >> 12 & 63];
        text += i + 1 < bytes.size() ? kDigits[n >> 6 & 63] : '=';
        text += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
    }
    return text;
}

std::string Deflated(const std::string& bytes)
{
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                  static_cast<uLong>(bytes.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw Failure{"cannot deflate the module"};
    out.resize(size);
    return out;
}

// A script element's text must not end it early.
std::string ScriptText(const std::string& text, const std::string& what)
{
    std::string lower = text;
    for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (lower.find("</script") != std::string::npos || lower.find("<!--") != std::string::npos)
        throw Failure{what + " holds </script or <!--, which would end its script element"};
    return text;
}

// The page with its links to other files dropped and its script replaced by
// everything inlined.
std::string RuntimePage(const std::string& page, const std::string& inlined)
{
    std::istringstream lines(page);
    std::string line, out;
    bool replaced = false;
    while (std::getline(lines, line)) {
        const std::string trimmed = line.substr(std::min(line.size(), line.find_first_not_of(" \t")));
        // The manifest, icons, preloads, the start's guard and the module's
        // early download: files a page alone lacks.
        if (StartsWith(trimmed, "<link ") || StartsWith(trimmed, "<script src=") ||
            StartsWith(trimmed, "<script data-site-only>")) {
            continue;
        }
        if (StartsWith(trimmed, "<script type=\"module\" src=")) {
            if (replaced) throw Failure{"the page has more than one module script"};
            out += inlined;
            replaced = true;
            continue;
        }
        out += line + "\n";
    }
    if (!replaced) throw Failure{"the page has no <script type=\"module\" src=...> line"};
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: zt-webruntime OUT.html PAGE.html ENTRY.js WORKLET.js MODULE.wasm\n");
        return 2;
    }
    try {
        const std::string entry = argv[3], worklet = argv[4];
        Bundler pageScripts(Folder(entry)), workletScripts(Folder(worklet));
        const std::string inlined =
            "<script id=\"disk-module\" type=\"text/plain\">" + Base64(Deflated(ReadFile(argv[5]))) +
            "</script>\n"
            "<script id=\"disk-worklet\" type=\"text/plain\">\n" +
            ScriptText(workletScripts.Bundle(worklet.substr(worklet.rfind('/') + 1)), "the worklet") +
            "</script>\n"
            "<script id=\"disk-items\" type=\"text/plain\"></script>\n"
            "<script type=\"module\">\n" +
            ScriptText(pageScripts.Bundle(entry.substr(entry.rfind('/') + 1)), "the page's scripts") + "</script>\n";
        const std::string out = RuntimePage(ReadFile(argv[2]), inlined);
        return WriteFileAtomically(argv[1], out.data(), out.size()) ? 0 : 1;
    } catch (const Failure& failure) {
        std::fprintf(stderr, "zt-webruntime: %s\n", failure.message.c_str());
        return 1;
    }
}
