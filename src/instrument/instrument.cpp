/*
 * Picks a message text by the kind of an InstrumentError and fills it with the instrument's place,
 * the command sent and one more field that depends on the kind. An implausible reading takes a
 * path of its own, because its text also shows the quantity's unit and limits. An empty result
 * means there is nothing to tell.
 */
#include "instrument/instrument.h"

#include <charconv>
#include <cmath>

#include "text/auto_tune_texts.h"

namespace corvane {

namespace {

// A reading or a limit as the messages show it: "1e+37", "0.25", "-50000";
// the same in every locale.
std::string numberText(double v) {
    // Caught first, since to_chars would write "inf".
    if (std::isinf(v)) return v < 0 ? "-\u221E" : "\u221E";
    char buf[32];
    // Six significant digits: 1234567 is shown as "1.23457e+06".
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    return ec == std::errc{} ? std::string(buf, ptr) : std::string("?");
}

}  // namespace

std::string DescribeInstrumentError(const InstrumentError& error, std::string_view where,
                                    std::uint8_t languageId) {
    using Kind = InstrumentError::Kind;
    const TextPair* text = nullptr;
    // The reply is the third field unless the connection failed; those two kinds put the system's
    // reason here instead.
    std::string third = error.reply;
    switch (error.kind) {
        case Kind::None:
            return {};
        case Kind::CannotConnect:
            text = &kErrCannotConnect;
            third = error.detail;
            break;
        case Kind::ConnectionLost:
            text = &kErrConnectionLost;
            third = error.detail;
            break;
        case Kind::NoAnswer:
            text = &kErrNoAnswer;
            break;
        case Kind::NotANumber:
            text = &kErrNotANumber;
            break;
        case Kind::NoReading:
            text = &kErrNoReading;
            break;
        case Kind::Reported:
            text = &kErrReported;
            break;
        case Kind::BadErrorAnswer:
            text = &kErrBadErrorAnswer;
            break;
        case Kind::NoCommand:
            text = &kErrNoCommand;
            break;
        case Kind::Implausible: {
            const Quantity* quantity = FindQuantity(error.measurement);
            // Without a quantity there is no unit or limit to show, so `text` stays null and the
            // result is empty.
            if (quantity == nullptr) break;
            const std::string unit(quantity->unit);
            return FillText(Pick(kErrImplausible, languageId),
                            {where, error.command, error.reply, numberText(error.value) + " " + unit,
                             numberText(quantity->lowest), numberText(quantity->highest), unit,
                             error.detail});
        }
    }
    if (text == nullptr) return {};
    return FillText(Pick(*text, languageId), {where, error.command, third});
}

}  // namespace corvane
