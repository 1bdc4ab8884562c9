// The pattern view, laid out in character cells of the disk's small font.
#include "video/PatternView.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The tracker's colours for a step's fields (web/tracker.css).
constexpr Colour kNoteColour = 0xc8d0da;
constexpr Colour kInstrumentColour = 0xffd9a0;
constexpr Colour kCommandColour = 0xd7a3ff;
constexpr Colour kParameterColour = 0x9fc7ff;
constexpr Colour kBeatRow = 0x151a21;
constexpr Colour kHeardRow = 0x2c4a3a;
constexpr Colour kCurrentPosition = 0x33405a;

constexpr const char* kNoteNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};

// A step's fields as the tracker writes them: "C-3", "01" or "--", and the
// command and parameter, "..." for command 0 with parameter 0.
void StepTexts(const zelk_row& step, char (&note)[8], char (&instrument)[4], char (&effect)[8])
{
    if (step.note > 0) {
        const unsigned semitones = static_cast<unsigned>(step.note - 1) & 63u; // notes run 1..63
        std::snprintf(note, sizeof note, "%s%u", kNoteNames[semitones % 12], semitones / 12 + 1);
    } else {
        std::snprintf(note, sizeof note, "---");
    }
    if (step.instrument > 0) {
        std::snprintf(instrument, sizeof instrument, "%02X", step.instrument & 0xFF);
    } else {
        std::snprintf(instrument, sizeof instrument, "--");
    }
    if (step.command == 0 && step.parameter == 0) {
        std::snprintf(effect, sizeof effect, "...");
    } else {
        std::snprintf(effect, sizeof effect, "%X%02X", step.command & 0xF, step.parameter & 0xFF);
    }
}

} // namespace

PatternView::PatternView(int32_t frameWidth, int32_t frameHeight, const PixelFont& pixelFont, Colour background,
                         std::string songTitle)
    : width(frameWidth), height(frameHeight), font(pixelFont), colours(ColoursOn(background)),
      title(std::move(songTitle)), margin(Margin(width, height))
{
    // As large as a line of the pattern fits across, with some 20 rows
    // under the four lines at the top.
    const int32_t across = (width - 2 * margin) / (kLineCells * PixelFont::kCell);
    const int32_t down = height / (24 * PixelFont::kCell * 5 / 4);
    scale = std::max(1, std::min(across, down));
    cell = PixelFont::kCell * scale;
    lineHeight = cell + std::max(2, cell / 4);
    left = std::max((width - kLineCells * cell) / 2, 0);
    // Title, order list, and the two lines of the voices' heads above the rows.
    rowsTop = margin + 4 * lineHeight + 2 * margin;
}

void PatternView::Draw(const VideoFrame& frame, const SongTimeline& timeline, int64_t at) const
{
    frame.Fill(colours.background);
    const zelk_song* song = timeline.Song();
    zelk_info info{};
    zelk_get_info(song, &info);
    const HeardRow heard = timeline.RowAt(at);
    const int32_t position = std::clamp(heard.position, 0, std::max(info.position_count - 1, 0));
    zelk_position entry{};
    zelk_get_position(song, position, &entry);

    const int32_t lineWidth = kLineCells * cell;
    DrawTitleLine(frame, font, scale, colours, left, margin, lineWidth, title,
                  static_cast<double>(at) / timeline.Rate(), static_cast<double>(timeline.Total()) / timeline.Rate());
    DrawOrderList(frame, song, position, margin + lineHeight + margin / 2);
    const int32_t headsTop = margin + 2 * lineHeight + margin;
    frame.FillRect({left, headsTop - margin / 2, lineWidth, 2 * lineHeight + margin / 2}, colours.panel);
    DrawVoiceHeads(frame, entry, headsTop);

    // The heard row in the middle of the rows' area, the others around it.
    const int32_t rowsBottom = height - margin;
    const int32_t middle = rowsTop + (rowsBottom - rowsTop - lineHeight) / 2;
    const int32_t above = (middle - rowsTop + lineHeight - 1) / lineHeight;
    const int32_t below = (rowsBottom - middle) / lineHeight;
    const int32_t heardRow = std::max(heard.row, 0);
    for (int32_t k = -above; k <= below; ++k) {
        const int32_t row = heardRow + k;
        const int32_t y = middle + k * lineHeight;
        if (row < 0 || row >= info.track_length || y < rowsTop || y + lineHeight > rowsBottom) continue;
        const Colour back = k == 0 ? kHeardRow : row % 4 == 0 ? kBeatRow : colours.background;
        if (back != colours.background) frame.FillRect({left, y, lineWidth, lineHeight}, back);
        DrawRow(frame, song, entry, row, y + (lineHeight - cell) / 2);
    }
    // The voices' columns are parted by a line, as in the tracker.
    for (int32_t v = 0; v < ZELK_VOICES; ++v) {
        const int32_t x = left + (kRowNumberCells + v * kVoiceCells) * cell;
        frame.FillRect({x, headsTop - margin / 2, std::max(1, scale / 2), rowsBottom - headsTop + margin / 2},
                       colours.line);
    }
}

void PatternView::DrawOrderList(const VideoFrame& frame, const zelk_song* song, int32_t position, int32_t y) const
{
    zelk_info info{};
    zelk_get_info(song, &info);
    char text[24];
    std::snprintf(text, sizeof text, "POS %03d OF %03d", position, info.position_count);
    const int32_t used = frame.DrawText(font, left, y, scale, text, colours.text);
    // The positions around the heard one, as the order list numbers them.
    const int32_t entryCells = 4;
    const int32_t first = left + (used + 2) * cell;
    const int32_t count = std::max((left + kLineCells * cell - first) / (entryCells * cell), 0);
    const int32_t start = std::clamp(position - count / 2, 0, std::max(info.position_count - count, 0));
    for (int32_t k = 0; k < count && start + k < info.position_count; ++k) {
        const int32_t p = start + k;
        const int32_t x = first + k * entryCells * cell;
        if (p == position) frame.FillRect({x - cell / 2, y - scale, 4 * cell, cell + 2 * scale}, kCurrentPosition);
        std::snprintf(text, sizeof text, "%03d", p);
        frame.DrawText(font, x, y, scale, text, p == position ? 0xffffff : colours.dim);
    }
}

void PatternView::DrawVoiceHeads(const VideoFrame& frame, const zelk_position& entry, int32_t y) const
{
    for (int32_t v = 0; v < ZELK_VOICES; ++v) {
        const int32_t x = left + (kRowNumberCells + v * kVoiceCells + 1) * cell;
        char text[24];
        std::snprintf(text, sizeof text, "VOICE %d", v + 1);
        frame.DrawText(font, x, y, scale, text, colours.text, kVoiceCells - 1);
        // The order list's form: track, then the transpose when there is one
        // (shortened where a large one leaves no room for the word).
        std::snprintf(text, sizeof text, "%03d", entry.track[v]);
        if (entry.transpose[v] != 0) std::snprintf(text + 3, sizeof text - 3, "%+d", entry.transpose[v]);
        char head[32];
        std::snprintf(head, sizeof head, "%s%s", std::strlen(text) <= 5 ? "TRACK " : "T", text);
        frame.DrawText(font, x, y + lineHeight, scale, head, colours.dim, kVoiceCells - 1);
    }
}

void PatternView::DrawRow(const VideoFrame& frame, const zelk_song* song, const zelk_position& entry, int32_t row,
                          int32_t y) const
{
    char number[8];
    std::snprintf(number, sizeof number, "%03d", row);
    frame.DrawText(font, left, y, scale, number, colours.dim);
    for (int32_t v = 0; v < ZELK_VOICES; ++v) {
        zelk_row step{};
        if (zelk_get_row(song, entry.track[v], row, &step) != ZELK_OK) continue;
        char note[8], instrument[4], effect[8];
        StepTexts(step, note, instrument, effect);
        const int32_t x = left + (kRowNumberCells + v * kVoiceCells + 1) * cell;
        frame.DrawText(font, x, y, scale, note, kNoteColour);
        frame.DrawText(font, x + 4 * cell, y, scale, instrument, kInstrumentColour);
        frame.DrawText(font, x + 7 * cell, y, scale, effect, kCommandColour, 1);
        frame.DrawText(font, x + 8 * cell, y, scale, effect + 1, kParameterColour);
    }
}
