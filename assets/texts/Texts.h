// The on-screen texts of the main screen: upper case, zero-terminated, drawn
// with the fonts.  Generated at build time from Texts.txt (zt-textgen), which
// refuses any text that breaks the form below.  Read-only, any thread.
#pragma once

// Four lines of 35, 35, 31 and 31 characters: "F1 TITLE" at character 0 and
// "F5 TITLE" at character 20 (F1..F4 beside F5..F8).
extern const char* const MenuLines[4];

// Eight lines of exactly 40 characters, one per key F1..F8: the song's title
// from character 0 and its credit right-aligned to character 39.
extern const char* const NowPlayingLines[8];

// The scroller: 329 characters of the large font's map, starting with 15 spaces.
extern const char* const ScrollText;
