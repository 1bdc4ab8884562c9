// A disk description: the text that names a made disk's songs, texts and
// pictures, one statement a line.  Pure; any thread.
//
//   disk "Zonatrak #4"               the disk's name (the window's title)
//   intro "songs/0.zsrc"             the song of the intro
//   song "songs/1.zsrc"              the menu songs, F1 first, at most eight
//     title "NEON HARBOUR"           optional: the song's own name otherwise
//     credit "BY VEKTOR"             optional
//   picture 1 "pictures/intro-1.png" the intro's two pictures and the logo
//   picture 2 "pictures/intro-2.png"
//   logo "pictures/logo.png"
//   scroller                         the scroller's text: the quoted lines
//     "ORVAK PRESENTS ZONATRAK 4 "   under it, joined as they stand
//
// '#' starts a comment; a quoted text takes \" and \\.  Files are named
// relative to the description's folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Something that keeps a disk from being made, at a file's line (0: the
// file as a whole; no file: the message names its place itself).
struct DiskProblem {
    std::string file;
    int line = 0;
    std::string message;
};

// "FILE:LINE: MESSAGE", "FILE: MESSAGE" without a line, or the message.
std::string FormatDiskProblem(const DiskProblem& problem);

// A text of the description and the line it stands on.
struct DescribedText {
    std::string text;
    int line = 0;
};

struct DescribedSong {
    DescribedText file;
    std::optional<DescribedText> title;
    std::optional<DescribedText> credit;
};

struct DiskDescription {
    std::optional<DescribedText> name;
    std::optional<DescribedSong> intro;
    std::vector<DescribedSong> songs; // F1, F2, ...
    std::optional<DescribedText> pictures[2];
    std::optional<DescribedText> logo;
    std::optional<DescribedText> scroller; // its line: the scroller statement's
};

inline constexpr size_t kMostMenuSongs = 8;

// Reads a description named path (for the problems' file).  Every problem
// found is added to problems; true when there was none.
bool ParseDiskDescription(std::string_view text, const std::string& path, DiskDescription& description,
                          std::vector<DiskProblem>& problems);

// A text as the description quotes it: "..." with \" and \\.
std::string QuoteDescribedText(const std::string& text);
