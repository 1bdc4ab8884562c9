// The tracker view with ncurses.  Each draw writes the whole picture into
// ncurses' screen and lets refresh send the difference.
#include "tools/zelk/TrackerView.h"

#include <ncurses.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kEscape = 27;
constexpr int kMaxWidth = 512; // wider terminals are drawn this wide

const char kKeys[] = "space pause  <- -> position  1-4 mute  s solo  + - subsong  i interp.  q quit";
const char kSoloKeys[] = "solo: press 1, 2, 3 or 4 (any other key cancels)";

// A line of the screen into a buffer; what does not fit is cut, as the
// screen would cut it.
[[gnu::format(printf, 3, 4)]] int Format(char* out, size_t size, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(out, size, format, arguments);
    va_end(arguments);
    return length;
}

// Writes at most width characters of text at (y, x), within the screen.
void Put(int y, int x, const char* text, int width = kMaxWidth)
{
    if (y < 0 || y >= LINES || x < 0 || x >= COLS) return;
    mvaddnstr(y, x, text, std::min(width, COLS - x));
}

int Digits(int value)
{
    int digits = 1;
    while (value >= 10) value /= 10, ++digits;
    return std::max(digits, 2);
}

// The row heard and the subsong, held inside the song shown: a buffer
// rendered from the version before a save may lie beyond the new one.
struct Place {
    int subsong, position, row;
};

Place PlaceIn(const SongText& song, const HeardState& heard)
{
    const zelk_info& info = song.Info();
    return {std::clamp(heard.playback.subsong, 0, info.subsong_count - 1),
            std::clamp(heard.position, 0, info.position_count - 1), std::clamp(heard.row, 0, info.track_length - 1)};
}

// The width of one voice's column, its bar included; the row numbers take the rest.
int ColumnWidth(int rowDigits)
{
    return std::max((std::min(COLS, kMaxWidth) - (rowDigits + 2)) / ZELK_VOICES, 12);
}

} // namespace

bool TrackerView::Open()
{
    terminal = newterm(nullptr, stdout, stdin);
    if (!terminal) return false;
    set_term(terminal);
    cbreak(); // Ctrl-C still signals
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    set_escdelay(25); // Escape alone quits at once rather than after a second
    curs_set(0);
    return true;
}

void TrackerView::Close()
{
    if (!terminal) return;
    endwin();
    delscreen(terminal);
    terminal = nullptr;
}

bool TrackerView::NextKey(KeyCommand& command)
{
    const int key = getch();
    if (key == ERR) return false;
    command = KeyCommand{};
    const bool solo = soloPending;
    soloPending = false;
    if (key >= '1' && key <= '4') {
        command.command = solo ? PlayCommand::Solo : PlayCommand::Mute;
        command.voice = key - '1';
        return true;
    }
    if (solo) return true; // cancelled
    switch (key) {
    case ' ': command.command = PlayCommand::Pause; break;
    case KEY_LEFT: command.command = PlayCommand::PreviousPosition; break;
    case KEY_RIGHT: command.command = PlayCommand::NextPosition; break;
    case 's':
    case 'S': soloPending = true; break;
    case '+':
    case '=': command.command = PlayCommand::NextSubsong; break;
    case '-':
    case '_': command.command = PlayCommand::PreviousSubsong; break;
    case 'i':
    case 'I': command.command = PlayCommand::Interpolation; break;
    case 'q':
    case 'Q':
    case kEscape: command.command = PlayCommand::Quit; break;
    default: break; // a resize or a key of no meaning: drawn again all the same
    }
    return true;
}

void TrackerView::Draw(const ViewState& state)
{
    erase();
    int y = 0;
    DrawTitle(y++, state);
    DrawStatus(y++, state);
    DrawOrderList(y++, state);
    y = DrawMessage(y, state);
    DrawVoiceHeads(y, state);
    y += 3;
    DrawRows(y, LINES - 1 - y, state);
    DrawKeys(LINES - 1);
    refresh();
}

void TrackerView::DrawTitle(int y, const ViewState& state)
{
    const SongText& song = *state.song;
    attron(A_BOLD);
    Put(y, 0, song.Title().c_str());
    attroff(A_BOLD);
    char text[kMaxWidth];
    Format(text, sizeof text, "(%s)", song.File().c_str());
    Put(y, static_cast<int>(song.Title().size()) + 2, text);

    const Place place = PlaceIn(song, *state.heard);
    const int n = Format(text, sizeof text, "interpolation %s  subsong %d/%d%s", state.interpolate ? "on" : "off",
                         place.subsong, song.Info().subsong_count - 1, state.paused ? "  PAUSED" : "");
    Put(y, std::max(COLS - n, 0), text);
}

void TrackerView::DrawStatus(int y, const ViewState& state)
{
    const SongText& song = *state.song;
    const zelk_info& info = song.Info();
    const Place place = PlaceIn(song, *state.heard);
    const long long elapsed = state.heard->startFrame / PlayQueue::kSampleRate;
    const long long pass = static_cast<long long>(song.PassSeconds(place.subsong) + 0.5);
    const int positionDigits = Digits(info.position_count - 1);
    const int rowDigits = Digits(info.track_length - 1);
    char text[kMaxWidth];
    Format(text, sizeof text, "%02lld:%02lld / %02lld:%02lld  position %0*d/%0*d  row %0*d/%0*d  speed %d  %d ticks/s",
           elapsed / 60, elapsed % 60, pass / 60, pass % 60, positionDigits, place.position, positionDigits,
           info.position_count - 1, rowDigits, place.row, rowDigits, info.track_length - 1, state.heard->playback.speed,
           info.ticks_per_second);
    Put(y, 0, text);
}

// "order" and as many entries as fit, the current one bracketed and kept in view.
void TrackerView::DrawOrderList(int y, const ViewState& state)
{
    const SongText& song = *state.song;
    const int count = song.Info().position_count;
    const int current = PlaceIn(song, *state.heard).position;
    const int digits = Digits(count - 1);
    const int label = 6;
    const int fit = std::max((std::min(COLS, kMaxWidth) - label) / (digits + 2), 1);
    const int first = std::clamp(current - fit / 2, 0, std::max(count - fit, 0));
    Put(y, 0, "order");
    char entry[16];
    for (int p = first; p < std::min(first + fit, count); ++p) {
        const bool here = p == current;
        Format(entry, sizeof entry, "%c%0*d%c", here ? '[' : ' ', digits, p, here ? ']' : ' ');
        if (here) attron(A_BOLD);
        Put(y, label + (p - first) * (digits + 2), entry);
        if (here) attroff(A_BOLD);
    }
}

// The message on as many lines as it takes (at most three); one empty line
// when there is none.  Returns the line after it.
int TrackerView::DrawMessage(int y, const ViewState& state)
{
    if (!state.message || state.message->empty()) return y + 1;
    const std::string& message = *state.message;
    const int width = std::max(std::min(COLS, kMaxWidth), 1);
    const int lines =
        std::min(static_cast<int>((message.size() + static_cast<size_t>(width) - 1) / static_cast<size_t>(width)), 3);
    if (state.messageIsError) attron(A_REVERSE);
    for (int k = 0; k < lines; ++k)
        Put(y + k, 0, message.c_str() + static_cast<size_t>(k) * static_cast<size_t>(width), width);
    if (state.messageIsError) attroff(A_REVERSE);
    return y + lines;
}

// Per voice: its number, track and transpose; its level meter or "muted";
// then the line above the rows.
void TrackerView::DrawVoiceHeads(int y, const ViewState& state)
{
    const SongText& song = *state.song;
    const Place place = PlaceIn(song, *state.heard);
    const zelk_position& entry = song.Position(place.position);
    const int rowDigits = Digits(song.Info().track_length - 1);
    const int width = ColumnWidth(rowDigits);
    const int left = rowDigits + 2;
    char text[kMaxWidth];
    for (int v = 0; v < ZELK_VOICES; ++v) {
        const int x = left + v * width;
        const bool muted = (state.muteMask >> v & 1) != 0;
        if (entry.transpose[v] != 0) {
            Format(text, sizeof text, "| %d  track %d%+d", v + 1, entry.track[v], entry.transpose[v]);
        } else {
            Format(text, sizeof text, "| %d  track %d", v + 1, entry.track[v]);
        }
        Put(y, x, text, width);
        const int meter = width - 2;
        if (muted) {
            Format(text, sizeof text, "| %-*s", meter, "muted");
        } else {
            const int level = std::clamp(state.heard->volume[v], 0, 64);
            const int filled = (level * meter + 63) / 64;
            text[0] = '|';
            text[1] = ' ';
            std::memset(text + 2, '#', static_cast<size_t>(filled));
            std::memset(text + 2 + filled, ' ', static_cast<size_t>(meter - filled));
            text[2 + meter] = '\0';
        }
        if (muted) attron(A_DIM);
        Put(y + 1, x, text, width);
        if (muted) attroff(A_DIM);
    }
    const int lineWidth = std::min(left + ZELK_VOICES * width, kMaxWidth - 1);
    std::memset(text, '-', static_cast<size_t>(lineWidth));
    for (int v = 0; v < ZELK_VOICES; ++v) text[left + v * width] = '+';
    text[lineWidth] = '\0';
    Put(y + 2, 0, text);
}

// The rows of the current position's tracks, the current one in the middle,
// marked and in reverse; the rows of muted voices dimmed.  Each row as the
// song source writes it: note, instrument (its name where there is room),
// command.
void TrackerView::DrawRows(int y, int count, const ViewState& state)
{
    if (count <= 0) return;
    const SongText& song = *state.song;
    const zelk_info& info = song.Info();
    const Place place = PlaceIn(song, *state.heard);
    const zelk_position& entry = song.Position(place.position);
    const int rowDigits = Digits(info.track_length - 1);
    const int width = ColumnWidth(rowDigits);
    const int left = rowDigits + 2;
    // "| C-3 " before the instrument, " F1B " after it; a long name is cut.
    constexpr int kLongestName = 14;
    const int nameWidth = std::min(width - 11, kLongestName);
    char text[kMaxWidth];
    for (int k = 0; k < count; ++k) {
        const int row = place.row - count / 2 + k;
        if (row < 0 || row >= info.track_length) continue;
        const bool current = row == place.row;
        Format(text, sizeof text, "%c%0*d", current ? '>' : ' ', rowDigits, row);
        Put(y + k, 0, text);
        for (int v = 0; v < ZELK_VOICES; ++v) {
            const RowText& cells = song.Row(entry.track[v], row);
            const std::string& name = song.InstrumentName(std::min(cells.instrument, info.instrument_count));
            char instrument[kMaxWidth];
            if (cells.instrument == 0) {
                Format(instrument, sizeof instrument, "%-*s", std::max(nameWidth, 2), "--");
            } else if (nameWidth >= 6 && !name.empty()) {
                Format(instrument, sizeof instrument, "%-*.*s", nameWidth, nameWidth, name.c_str());
            } else {
                Format(instrument, sizeof instrument, "%-*d", std::max(nameWidth, 2), cells.instrument);
            }
            Format(text, sizeof text, "| %s %s %s", cells.note, instrument, cells.effect);
            const bool muted = (state.muteMask >> v & 1) != 0;
            if (muted) attron(A_DIM);
            Put(y + k, left + v * width, text, width);
            if (muted) attroff(A_DIM);
        }
        if (current) mvchgat(y + k, 0, -1, A_REVERSE, 0, nullptr);
    }
}

void TrackerView::DrawKeys(int y)
{
    Put(y, 0, soloPending ? kSoloKeys : kKeys);
}
