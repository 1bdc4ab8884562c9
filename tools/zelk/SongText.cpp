// The view's texts of a song, in the song source's spellings.
#include "tools/zelk/SongText.h"

#include "song/SongNotation.h"
#include "song/TextEscape.h"

#include <cstring>

namespace {

// A name of the song as the view shows it; null reads as none.
std::string TerminalName(const char* name)
{
    // Null becomes an empty string before escaping, so a song or instrument without a name shows
    // as "".
    return EscapeText(name ? name : "", TextEscape::Terminal);
}

} // namespace

// info is read first because every table size below comes from it. file keeps only what follows
// the last '/': "songs/a.zsrc" gives "a.zsrc", and a path without a slash is kept whole.
void SongText::Build(const zelk_song* song, const std::string& path)
{
    zelk_get_info(song, &info);
    title = TerminalName(zelk_song_name(song));
    const size_t slash = path.find_last_of('/');
    file = slash == std::string::npos ? path : path.substr(slash + 1);

    // assign replaces the previous song's tables entirely, so Build can be called again when the
    // song changes.
    positions.assign(static_cast<size_t>(info.position_count), zelk_position{});
    for (int p = 0; p < info.position_count; ++p) zelk_get_position(song, p, &positions[static_cast<size_t>(p)]);

    // Rows are stored track by track at index track * track_length + row, the same formula Row()
    // uses: with 64 rows a track, track 2 row 5 is entry 133.
    rows.assign(static_cast<size_t>(info.track_count) * static_cast<size_t>(info.track_length), RowText{});
    for (int t = 0; t < info.track_count; ++t) {
        for (int r = 0; r < info.track_length; ++r) {
            zelk_row row{};
            zelk_get_row(song, t, r, &row);
            RowText& text =
                rows[static_cast<size_t>(t) * static_cast<size_t>(info.track_length) + static_cast<size_t>(r)];
            // Note 0 is shown as "---".
            const std::string note = row.note ? NoteName(static_cast<uint8_t>(row.note)) : "---";
            const std::string effect =
                EffectText(static_cast<uint8_t>(row.command), static_cast<uint8_t>(row.parameter));
            // At most three characters are copied, and the fourth byte stays zero from RowText{},
            // so both fields always end with a terminator.
            std::strncpy(text.note, note.c_str(), sizeof text.note - 1);
            std::strncpy(text.effect, effect.c_str(), sizeof text.effect - 1);
            text.instrument = row.instrument;
        }
    }

    // One slot more than the count lets instrument numbers 1 to count index directly; slot 0 stays
    // "" for "no instrument".
    instrumentNames.assign(static_cast<size_t>(info.instrument_count) + 1, std::string());
    for (int n = 1; n <= info.instrument_count; ++n) {
        instrumentNames[static_cast<size_t>(n)] = TerminalName(zelk_instrument_name(song, n));
    }

    passSeconds.assign(static_cast<size_t>(info.subsong_count), 0.0);
    for (int k = 0; k < info.subsong_count; ++k) {
        zelk_length length{};
        // A subsong whose measurement fails keeps 0.0 seconds.
        if (zelk_measure(song, k, 1, &length) == ZELK_OK) passSeconds[static_cast<size_t>(k)] = length.seconds;
    }
}
