#include "instrument/instrument.h"

#include "text/auto_tune_texts.h"

namespace corvane {

std::string DescribeInstrumentError(const InstrumentError& error, std::string_view where,
                                    std::uint8_t languageId) {
    using Kind = InstrumentError::Kind;
    const TextPair* text = nullptr;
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
    }
    return FillText(Pick(*text, languageId), {where, error.command, third});
}

}  // namespace corvane
