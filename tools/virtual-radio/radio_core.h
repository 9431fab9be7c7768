#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/frames.h"
#include "model/catalogue.h"
#include "model/tuning_image.h"
#include "result/result.h"
#include "storage/data_file.h"

// The radio's side of the serial protocol, without any I/O: a streaming frame
// parser, the radio's block, and the replies it gives. The program serves it
// on a pseudo-terminal; the tests drive it in-process.
namespace corvane {

// Ways the virtual radio misbehaves on request, to exercise the tool's retries.
enum class FaultKind {
    None,
    Silent,   // applies every frame but never replies
    Garbage,  // replies with the right length but a wrong first byte
    Short,    // replies one byte short
    Late,     // replies after lateMs milliseconds
    DropWrite,  // answers a whole-image write but keeps its old block
    FlipByte,   // keeps a written block with the byte at image offset `offset` changed
};

struct FaultMode {
    FaultKind kind = FaultKind::None;
    int lateMs = 0;  // Late only
    int offset = 0;  // FlipByte only: an image offset of the block, 9..206
    friend bool operator==(const FaultMode&, const FaultMode&) = default;
};

inline constexpr int kMaxLateMs = 60000;

// Reads "none", "silent", "garbage", "short", "late:MS" (MS 1..60000),
// "drop-write" or "flip:OFFSET" (OFFSET 9..206);
// a failure with a message for anything else.
PlainResult<FaultMode> ParseFaultMode(std::string_view text);
// The text ParseFaultMode reads back.
std::string FaultModeName(FaultMode fault);

// What the radio knows of a request from its command byte alone.
struct RequestShape {
    std::uint8_t commandByte;
    CommandKind commandKind;  // kind:: code
    std::uint8_t direction;    // kFromRadio for the whole-image read
    std::uint8_t lengthByte;
    std::size_t frameLength;
    int imageFirst;  // image bytes the body carries; -1: none
    int imageLast;
    std::string name;  // "TuneGGL", "read", "write", "calibrate"
    const ParameterGroup* group;  // the group of a live-tuning or calibration request
};

// The shape of the request with this command byte; nullopt for an unknown one.
std::optional<RequestShape> FindRequestShape(std::uint8_t commandByte);

// A piece of the received stream that starts with 0x68 0x21.
struct ParsedFrame {
    enum class Framing {
        Complete,        // length byte matches the command and the end marker is in place
        UnknownCommand,  // the command byte names no request
        LengthMismatch,  // the length byte does not belong to the command
        BadEndMarker,    // the byte where the end marker belongs is not 0x10
    };
    Framing framing = Framing::Complete;
    std::optional<RequestShape> shape;
    ByteArray bytes;                // the whole frame; only its header when not Complete
    std::size_t skippedBefore = 0;  // stray bytes dropped before it
};

// Cuts request frames out of a byte stream that arrives in arbitrary chunks.
// Stray bytes are dropped until 0x68 0x21; a frame is complete once as many
// bytes as its command needs have come. A header that cannot be a frame is
// reported and the search goes on from its next byte, so a broken frame never
// swallows the start of a good one. At most one unfinished frame is kept, so
// memory stays bounded whatever the other side sends.
class FrameParser {
  public:
    // The longest request; an unfinished frame is always shorter.
    static constexpr std::size_t kLongestFrame = kReadReplyLength;
    // Input is taken in slices of this size, so even one call with a huge
    // buffer holds at most one slice and one unfinished frame.
    static constexpr std::size_t kSlice = 4096;

    using Sink = std::function<void(ParsedFrame&&)>;
    void feed(std::span<const std::uint8_t> bytes, const Sink& sink);
    // Forgets an unfinished frame (the line was closed); returns its length.
    std::size_t dropPartial();
    std::size_t pendingSize() const { return m_pending.size(); }
    std::uint64_t skippedTotal() const { return m_skippedTotal; }

  private:
    void parse(const Sink& sink);
    ByteArray m_pending;
    std::size_t m_skipped = 0;  // stray bytes since the last frame
    std::uint64_t m_skippedTotal = 0;
};

// One received frame and what the radio did with it.
struct FrameEvent {
    std::uint64_t number = 0;  // 1 for the first frame since start
    std::uint8_t commandByte = 0;
    CommandKind commandKind = kind::None;  // None when the command is unknown
    bool refused = false;
    std::string description;                  // one printable line
    ByteArray reply;                          // bytes to send back; empty: no reply
    std::chrono::milliseconds replyDelay{0};  // send the reply this much later
};

// The radio: its 198-byte block (image bytes 9..206), the frames it has seen
// and the fault it shows. A good frame is applied; a refused one changes
// nothing and gets no reply.
class VirtualRadio {
  public:
    using Block = TuningImage::Block;

    explicit VirtualRadio(FaultMode fault = {});

    FaultMode fault() const { return m_fault; }
    void setFault(FaultMode fault) { m_fault = fault; }

    const Block& block() const { return m_block; }
    void setBlock(const Block& block) { m_block = block; }
    // Takes image bytes 9..206.
    void loadImage(const TuningImage& image) { m_block = image.block(); }
    // Loads the block from a tuning data file; false with what is wrong in `error`.
    PlainResult<void> loadFile(const std::string& path, LoadForm form);
    // The block at 9..206 of an otherwise zero image.
    TuningImage image() const;

    // Feeds received bytes; `onFrame` is called once per frame, in order.
    using EventSink = std::function<void(const FrameEvent&)>;
    void receive(std::span<const std::uint8_t> bytes, const EventSink& onFrame);
    std::vector<FrameEvent> receive(std::span<const std::uint8_t> bytes);

    // The other side closed the line: an unfinished frame is dropped. Returns
    // the number of bytes dropped.
    std::size_t lineClosed() { return m_parser.dropPartial(); }
    std::size_t pendingBytes() const { return m_parser.pendingSize(); }

    // The live-tuning request applied last: its kind (kind::None before the
    // first) and the point its selector named, -1 when its group has none.
    struct LiveTuned {
        CommandKind kind = kind::None;
        int point = -1;
    };
    const LiveTuned& lastLiveTuned() const { return m_lastLive; }
    // Sets what was live-tuned last, for a radio that plays another's state.
    void setLastLiveTuned(const LiveTuned& live) { m_lastLive = live; }
    // Live-tuning requests applied so far.
    std::uint64_t liveTuneCount() const { return m_liveTunes; }

    std::uint64_t frameCount() const { return m_frames; }
    std::uint64_t refusedCount() const { return m_refused; }
    std::uint64_t skippedBytes() const { return m_parser.skippedTotal(); }
    const std::string& lastFrame() const { return m_lastFrame; }

  private:
    FrameEvent handle(ParsedFrame&& frame);
    void apply(const RequestShape& shape, std::span<const std::uint8_t> frame, FrameEvent& event);
    ByteArray replyFrame(std::uint8_t commandByte, bool withBlock) const;
    std::string describeReply(const FrameEvent& event) const;

    Block m_block{};
    FaultMode m_fault;
    FrameParser m_parser;
    std::uint64_t m_frames = 0;
    std::uint64_t m_refused = 0;
    std::string m_lastFrame;
    LiveTuned m_lastLive;
    std::uint64_t m_liveTunes = 0;
};

// The radio's identity texts as its start-up line shows them:
// serial "A1234", model "SLDZ", machine ID "...", ...
std::string DescribeIdentity(const TuningImage& image);

// What a failed tuning data file load means, in a few words.
std::string DescribeLoadFailure(const LoadResult& result);

}  // namespace corvane
