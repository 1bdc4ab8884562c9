// The spellings the song source uses for notes, waveforms, names and effects,
// shared by the parser and the decompiler so both read and write alike.
// Any thread.
#pragma once

#include "replayer/ZelkFormat.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// "C-1" for note 1 up to "B-5" for note 60, then "C-6" "C#6" "D-6" for 61..63.
std::string NoteName(uint8_t note);
// Note 1..63 from its name (letters in either case), or nothing.
std::optional<uint8_t> ParseNoteName(std::string_view text);

// A field made only of dashes or dots is empty.
bool IsEmptyField(std::string_view text);

// Waveform 1..4 as "tri" "saw" "sqr" "noi"; 5..7 as their digit.
std::string WaveformName(uint8_t waveform);
std::optional<uint8_t> ParseWaveformName(std::string_view text);

// Names that can stand bare in the source: a letter or '_' followed by
// letters, digits, '_' or '-'.
bool IsIdentifier(std::string_view text);
// Bare when it is an identifier, quoted otherwise (TextEscape::Quoted).
std::string NameText(std::string_view name);

// Effect "CPP": command digit and two parameter digits in hex; "..." when both are 0.
std::string EffectText(uint8_t command, uint8_t parameter);
// A value 0.. in upper-case hex of at least digits digits: HexText(10, 2) is "0A".
std::string HexText(int value, int digits);
