/*
 * Gives FillText a second name, so both fill placeholders by identical rules.
 */
#include "text/exchange_texts.h"

#include "text/texts.h"

namespace corvane {

std::string FillIn(std::string_view pattern, std::initializer_list<std::string_view> args) {
    return FillText(pattern, args);
}

}  // namespace corvane
