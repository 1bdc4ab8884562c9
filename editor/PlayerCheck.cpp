// The player's loader, run on a player of its own.
#include "editor/PlayerCheck.h"

#include "replayer/SongPlayer.h"
#include "song/SongBytes.h"

#include <limits>

std::string PlayerRefusal(const std::vector<uint8_t>& bytes)
{
    // LoadSong takes an int32_t size, so a longer vector is refused here, before the narrowing
    // cast.
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return "too long for the player";
    SongPlayer player;
    if (player.LoadSong(bytes.data(), static_cast<int32_t>(bytes.size()))) return {};
    return player.LoadFailure();
}

std::string PlayerRefusal(const SongFile& song)
{
    std::vector<uint8_t> bytes;
    std::string error;
    // The encoder's reason is returned as it is; otherwise the encoded bytes are put to the
    // player.
    if (!EncodeSong(song, bytes, error)) return error;
    return PlayerRefusal(bytes);
}
