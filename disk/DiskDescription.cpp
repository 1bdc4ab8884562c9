// The disk description, read line by line; a mistake costs its line only,
// so that every problem of a description is found in one reading.
#include "disk/DiskDescription.h"

namespace {

// A quoted token is never taken as a keyword, so "\"disk\"" is a text and not the disk statement.
struct Token {
    std::string text;
    bool quoted = false;
};

const char* const kStatements = "disk, intro, song, title, credit, picture, logo or scroller";

// Carries state from line to line, namely the current song, the intro flag and scroller mode, so
// ParseDiskDescription must feed it the lines in order.
class DescriptionParser {
public:
    DescriptionParser(const std::string& path, DiskDescription& description, std::vector<DiskProblem>& problems)
        : path_(path), description_(description), problems_(problems)
    {
    }

    void Line(std::string_view line, int number)
    {
        line_ = number;
        std::vector<Token> tokens;
        // A bad quote has already been reported. A blank or comment-only line returns here without
        // touching song_ or inScroller_, so it ends neither a scroller's text nor a song's title
        // and credit lines.
        if (!Tokenize(line, tokens) || tokens.empty()) return;
        // The pieces are joined with nothing between them, so any spaces between words must stand
        // inside the quotes.
        if (inScroller_ && tokens.size() == 1 && tokens[0].quoted) {
            description_.scroller->text += tokens[0].text;
            return;
        }
        // Any other line ends the scroller's text. A line of two quoted texts, for example, then
        // falls through to the problem for a lone quoted text.
        inScroller_ = false;
        const Token& first = tokens[0];
        const std::string word = first.quoted ? std::string() : first.text;
        const bool underSong = word == "title" || word == "credit";
        // Only title and credit keep the song context. Any other statement drops it, so a title
        // after a picture line is refused.
        if (!underSong) {
            song_ = nullptr;
            underIntro_ = false;
        }
        if (word == "disk") {
            Text(tokens, "disk \"NAME\"", description_.name, "the disk's name");
        } else if (word == "intro") {
            DescribedText file;
            if (!Argument(tokens, "intro \"FILE\"", file)) return;
            if (description_.intro) return Twice("the intro song", description_.intro->file.line);
            // song_ is already null here, and this flag only lets a title or credit under the
            // intro get a message of its own.
            description_.intro = DescribedSong{file, {}, {}};
            underIntro_ = true;
        } else if (word == "song") {
            DescribedText file;
            if (!Argument(tokens, "song \"FILE\"", file)) return;
            // kMostMenuSongs is 8, so a ninth song is refused. song_ stays null, and its title
            // lines are then reported as well.
            if (description_.songs.size() == kMostMenuSongs)
                return Problem("a ninth menu song: a disk holds at most nine songs, the intro and eight for F1..F8");
            description_.songs.push_back(DescribedSong{file, {}, {}});
            // The pointer is used only until the next statement other than title or credit, which
            // resets it before another push_back could move the songs.
            song_ = &description_.songs.back();
        } else if (underSong) {
            if (!song_) {
                return Problem(underIntro_ ? "the intro song has no menu entry: " + word + " belongs under a song line"
                                           : word + " belongs under a song line");
            }
            Text(tokens, word + " \"TEXT\"", word == "title" ? song_->title : song_->credit, "its " + word);
        } else if (word == "picture") {
            // Needs exactly three tokens with an unquoted 1 or 2. Both "picture \"1\" ..." and
            // "picture 3 ..." are refused.
            if (tokens.size() != 3 || tokens[1].quoted || (tokens[1].text != "1" && tokens[1].text != "2"))
                return Problem("expected picture 1 \"FILE\" or picture 2 \"FILE\"");
            const int k = tokens[1].text[0] - '1';
            // Drops the number, so Text sees the two-token form that Argument checks.
            tokens.erase(tokens.begin() + 1);
            Text(tokens, "picture N \"FILE\"", description_.pictures[k], "picture " + std::to_string(k + 1));
        } else if (word == "logo") {
            Text(tokens, "logo \"FILE\"", description_.logo, "the logo");
        } else if (word == "scroller") {
            // An optional second token gives the start of the text, as in: scroller "HI ". The
            // quoted lines under it add to that start.
            if (tokens.size() > 2) return Problem("expected scroller, then its text as quoted lines under it");
            if (description_.scroller) return Twice("the scroller", description_.scroller->line);
            description_.scroller = DescribedText{tokens.size() == 2 ? tokens[1].text : "", number};
            inScroller_ = true;
        } else if (first.quoted) {
            Problem("a quoted text alone belongs to the scroller's text, under its scroller line");
        } else {
            Problem("unknown statement '" + first.text + "' (expected " + kStatements + ")");
        }
    }

private:
    void Problem(const std::string& message) { problems_.push_back(DiskProblem{path_, line_, message}); }

    void Twice(const std::string& what, int first)
    {
        Problem(what + " is named twice (first at line " + std::to_string(first) + ")");
    }

    // The one argument of a statement.
    bool Argument(const std::vector<Token>& tokens, const std::string& form, DescribedText& value)
    {
        if (tokens.size() != 2) {
            Problem("expected " + form);
            return false;
        }
        value = DescribedText{tokens[1].text, line_};
        return true;
    }

    void Text(const std::vector<Token>& tokens, const std::string& form, std::optional<DescribedText>& slot,
              const std::string& what)
    {
        DescribedText value;
        if (!Argument(tokens, form, value)) return;
        // The first value is kept, and the problem names the line where it stands.
        if (slot) return Twice(what, slot->line);
        slot = value;
    }

    // Splits on spaces, tabs and CR. A '#' outside quotes ends the line, while inside quotes it is
    // kept. An unquoted token also stops at '"', so abc"def" gives two tokens. Character positions
    // in messages count from 1.
    bool Tokenize(std::string_view line, std::vector<Token>& tokens)
    {
        size_t i = 0;
        while (i < line.size()) {
            const char c = line[i];
            if (c == ' ' || c == '\t' || c == '\r') {
                ++i;
                continue;
            }
            if (c == '#') break;
            Token token;
            if (c == '"') {
                token.quoted = true;
                const size_t open = i++;
                for (;; ++i) {
                    if (i >= line.size()) {
                        Problem("the quote at character " + std::to_string(open + 1) + " is not closed");
                        return false;
                    }
                    if (line[i] == '"') break;
                    if (line[i] == '\\') {
                        if (i + 1 >= line.size() || (line[i + 1] != '"' && line[i + 1] != '\\')) {
                            Problem("a backslash at character " + std::to_string(i + 1) +
                                    ": in a quoted text, write \\\" or \\\\");
                            return false;
                        }
                        // Skips the backslash so that the escaped character is added as it is.
                        ++i;
                    }
                    token.text += line[i];
                }
                ++i;
            } else {
                while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#' &&
                       line[i] != '"') {
                    token.text += line[i++];
                }
            }
            tokens.push_back(std::move(token));
        }
        return true;
    }

    // A reference: the path must outlive the parser, which it does within ParseDiskDescription.
    const std::string& path_;
    DiskDescription& description_;
    std::vector<DiskProblem>& problems_;
    int line_ = 0;
    DescribedSong* song_ = nullptr; // the song that title and credit lines belong to
    bool underIntro_ = false;       // title and credit would belong to the intro song
    bool inScroller_ = false;       // quoted lines add to the scroller's text
};

} // namespace

std::string FormatDiskProblem(const DiskProblem& problem)
{
    if (problem.file.empty()) return problem.message;
    return problem.file + (problem.line > 0 ? ":" + std::to_string(problem.line) : std::string()) + ": " +
           problem.message;
}

bool ParseDiskDescription(std::string_view text, const std::string& path, DiskDescription& description,
                          std::vector<DiskProblem>& problems)
{
    description = DiskDescription();
    // Problems may already hold the caller's entries, so success counts only the ones added here.
    const size_t before = problems.size();
    DescriptionParser parser(path, description, problems);
    int number = 0;
    // A last line without '\n' is still read, and a CR before '\n' is skipped by Tokenize as
    // whitespace.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        parser.Line(text.substr(start, end - start), ++number);
        start = end + 1;
    }
    if (!description.name) problems.push_back(DiskProblem{path, 0, "names no disk: add a line  disk \"NAME\""});
    return problems.size() == before;
}

std::string QuoteDescribedText(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}
