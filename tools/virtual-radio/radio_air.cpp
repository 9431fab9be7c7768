/*
 * Shares what a radio transmits between programs, by way of small text files in a common folder.
 * On the writing side an AirPublisher takes a snapshot of its VirtualRadio, stamps it and puts it
 * in place with a rename. On the reading side RadioAir parses the folder's state files and returns
 * the one with the greatest stamp, which TransmitAirState can load into another VirtualRadio. The
 * publisher keeps a copy of its last successful publication; the choice between a new stamp and
 * the old one, and the decision to delete the file, both rest on it.
 */
#include "virtual-radio/radio_air.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "link/frame_text.h"
#include "storage/data_file.h"

namespace corvane {

namespace {

constexpr std::string_view kFirstLine = "corvane-air 1";
constexpr std::string_view kSuffix = ".air";
// A state file is some 620 bytes; anything much larger is none.
constexpr std::size_t kMaxStateFile = 4096;

// The words of one line after its key, or nothing when the line has another key.
std::optional<std::vector<std::string_view>> wordsAfter(std::string_view line,
                                                        std::string_view key) {
    // The sizes are compared before the index, so a line that is just the key is never read past
    // its end.
    if (!line.starts_with(key) || line.size() == key.size() || line[key.size()] != ' ') {
        return std::nullopt;
    }
    std::vector<std::string_view> words;
    std::string_view rest = line.substr(key.size() + 1);
    while (!rest.empty()) {
        const std::size_t blank = rest.find(' ');
        // Blanks are not merged: "5  7" gives three words, the middle one empty, and the callers'
        // word counts refuse it.
        words.push_back(rest.substr(0, blank));
        if (blank == std::string_view::npos) break;
        rest.remove_prefix(blank + 1);
    }
    return words;
}

template <typename Number>
std::optional<Number> wholeNumber(std::string_view text) {
    Number value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so the end check is what refuses
    // "12x"; a number too large for the type sets ec.
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::uint8_t> hexByte(std::string_view text) {
    if (text.size() != 2) return std::nullopt;
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + 2, value, 16);
    // An unsigned target takes no minus sign, so two accepted digits give 0 to 255 and the cast
    // loses nothing.
    if (ec != std::errc{} || end != text.data() + 2) return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

PlainFailure notAState(const std::string& why) { return PlainFailure{"not an air state: " + why}; }

PlainResult<AirState> readStateFile(const std::string& path) {
    const auto bytes = ReadWholeFile(path);
    if (!bytes) return PlainFailure{path + ": " + bytes.error().why};
    if (bytes->size() > kMaxStateFile) return notAState(path + " is too large");
    return ParseAirState(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

}  // namespace

std::string FormatAirState(const AirState& state) {
    std::string text(kFirstLine);
    text += "\nstamp " + std::to_string(state.stamp.ns) + ' ' + std::to_string(state.stamp.pid);
    text += "\nlive " + std::to_string(static_cast<int>(state.live.kind)) + ' ' +
            std::to_string(state.live.point);
    // The closing newline makes no fifth line for ParseAirState, whose loop ends once nothing is
    // left after it.
    text += "\nblock " + HexBytes(state.block) + '\n';
    return text;
}

PlainResult<AirState> ParseAirState(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    // The count is tested first because lines[0] to lines[3] are then read without further checks.
    if (lines.size() != 4 || lines[0] != kFirstLine) {
        return notAState("expected four lines, the first \"" + std::string(kFirstLine) + "\"");
    }
    AirState state;
    const auto stamp = wordsAfter(lines[1], "stamp");
    if (!stamp || stamp->size() != 2) return notAState("no stamp line");
    const auto ns = wholeNumber<std::int64_t>((*stamp)[0]);
    const auto pid = wholeNumber<std::int64_t>((*stamp)[1]);
    if (!ns || !pid) return notAState("the stamp is not two whole numbers");
    state.stamp = {*ns, *pid};

    const auto live = wordsAfter(lines[2], "live");
    if (!live || live->size() != 2) return notAState("no live line");
    const auto kind = wholeNumber<std::int16_t>((*live)[0]);
    const auto point = wholeNumber<int>((*live)[1]);
    // -1 is a legal point: VirtualRadio keeps it for a live-tuned group whose selector is not the
    // first image byte of its frame.
    if (!kind || !point || *point < -1 || *point >= kPoints) {
        return notAState("the live line is not a kind and a point from -1 to " +
                         std::to_string(kPoints - 1));
    }
    state.live = {static_cast<CommandKind>(*kind), *point};

    const auto block = wordsAfter(lines[3], "block");
    // With the word count equal to the block size, the loop below can index both with i.
    if (!block || block->size() != state.block.size()) {
        return notAState("the block line does not hold " + std::to_string(state.block.size()) +
                         " bytes");
    }
    for (std::size_t i = 0; i < state.block.size(); ++i) {
        const auto b = hexByte((*block)[i]);
        if (!b) return notAState("byte " + std::to_string(i) + " of the block is not hex");
        state.block[i] = *b;
    }
    return state;
}

AirState AirStateOf(const VirtualRadio& radio, AirStamp stamp) {
    return {radio.block(), radio.lastLiveTuned(), stamp};
}

void TransmitAirState(VirtualRadio& radio, const AirState& state) {
    radio.setBlock(state.block);
    radio.setLastLiveTuned(state.live);
}

std::string AirFileName(std::string_view link) {
    const std::string name = std::filesystem::path(link).filename().string();
    // An empty name (a link ending in a slash), "." or ".." would give ".air", "..air" or
    // "...air", which latest passes over as hidden files.
    if (name.empty() || name == "." || name == "..") return "radio" + std::string(kSuffix);
    return name + std::string(kSuffix);
}

std::optional<AirState> RadioAir::latest() const {
    namespace fs = std::filesystem;
    std::error_code ec;
    // With an error code nothing is thrown: a folder that cannot be opened skips the loop and
    // gives nothing, and an error during the walk ends it with the best state so far.
    fs::directory_iterator it(m_folder, ec);
    std::optional<AirState> best;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::path& path = it->path();
        const std::string name = path.filename().string();
        // Another program's temporary file begins with a dot.
        if (name.starts_with('.') || !name.ends_with(kSuffix)) continue;
        const auto state = readStateFile(path.string());
        // Time decides before process id: {100, 7} beats both {100, 5} and {99, 900}.
        if (state && (!best || best->stamp < state->stamp)) best = *state;
    }
    return best;
}

AirPublisher::AirPublisher(std::string folder, std::string fileName)
    : m_path((std::filesystem::path(folder) / fileName).string()) {}

// Stores nothing; the last stamp moves on only when publish succeeds. With 1000 published last and
// the clock at 990, the result is 1001.
AirStamp AirPublisher::nextStamp() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    AirStamp stamp{static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec,
                   static_cast<std::int64_t>(::getpid())};
    // The clock may step back; this program's own publications still follow one another.
    if (m_published && stamp.ns <= m_published->stamp.ns) stamp.ns = m_published->stamp.ns + 1;
    return stamp;
}

PlainResult<void> AirPublisher::putInFront(const VirtualRadio& radio) {
    m_liveTunes = radio.liveTuneCount();
    return publish(AirStateOf(radio, nextStamp()));
}

PlainResult<void> AirPublisher::follow(const VirtualRadio& radio) {
    // The count is tested before the block, so a live-tuning frame that repeats the same bytes
    // still brings the radio in front. A first publication goes the same way, having no earlier
    // stamp to reuse.
    if (radio.liveTuneCount() != m_liveTunes || !m_published) return putInFront(radio);
    if (radio.block() == m_published->block) return {};
    return publish(AirStateOf(radio, m_published->stamp));
}

// Written beside the state file under a hidden name and renamed over it, so
// a reader finds the old state or the new one, never part of one. Not synced
// to the disk: the state matters only while the programs run, and a sync
// for every live-tuning frame would hold the instrument's next reading up.
PlainResult<void> AirPublisher::publish(const AirState& state) {
    const std::string text = FormatAirState(state);
    const std::filesystem::path target(m_path);
    // The temporary file lies in the target's folder because rename cannot cross file systems. For
    // "radio2.air" in process 41 it is ".radio2.air.new-41": the dot hides it from latest, and the
    // process id keeps programs apart.
    std::string hidden = ".";
    hidden += target.filename().string();
    hidden += ".new-";
    hidden += std::to_string(::getpid());
    const std::string temp = (target.parent_path() / hidden).string();
    const auto failed = [&](const std::string& what) {
        // The reason is copied before unlink, which may change errno.
        const std::string why = std::strerror(errno);
        ::unlink(temp.c_str());
        return PlainFailure{what + ": " + why};
    };
    const int fd =
        ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return PlainFailure{temp + ": " + std::strerror(errno)};
    std::size_t done = 0;
    // write may take only part of the text, so each turn goes on from done; an interrupted call is
    // simply repeated.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // close may overwrite errno, which failed reads for its message.
            const int writeErrno = errno;
            ::close(fd);
            errno = writeErrno;
            return failed(temp);
        }
        done += static_cast<std::size_t>(n);
    }
    // Closed before the rename, so an error reported only at close leaves the old state file in
    // place.
    if (::close(fd) != 0) return failed(temp);
    if (::rename(temp.c_str(), m_path.c_str()) != 0) return failed(m_path);
    // Set only after the rename, so a failed attempt leaves the earlier publication as the one
    // follow and nextStamp compare with.
    m_published = state;
    return {};
}

void AirPublisher::withdraw() {
    if (!m_published) return;
    // The file is read again because another program may have replaced it under the same name;
    // with a different process id in its stamp, or when unreadable, it stays.
    const auto state = readStateFile(m_path);
    if (state && state->stamp.pid == m_published->stamp.pid) ::unlink(m_path.c_str());
}

}  // namespace corvane
