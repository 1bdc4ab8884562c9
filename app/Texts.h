// The texts of the main screen: upper case, zero-terminated, drawn with the
// fonts.  They start as the program's own, generated at build time from
// assets/texts/Texts.txt (zt-textgen), which refuses any text that breaks
// the form below; a made disk's texts item (TEXTS.TXT) takes their place at
// start-up.  Window thread.
#pragma once

// Four lines of up to 39 characters: "F1 TITLE" at character 0 and
// "F5 TITLE" at character 20 (F1..F4 beside F5..F8).  Ours are 35, 35, 31
// and 31 characters long.
extern const char* MenuLines[4];

// Eight lines of 40 characters, one per key F1..F8: the song's title from
// character 0 and its credit right-aligned to character 39.
extern const char* NowPlayingLines[8];

// The scroller: characters of the large font's map, starting with 15 spaces
// (ours: 329 characters).
extern const char* ScrollText;

// Takes the texts of the disk's TEXTS.TXT item, when it carries one (with its
// window title); the program's own stay otherwise.  A texts item that cannot
// be read is reported ("Main", 90), and the program's own texts stay.
void LoadTexts();
