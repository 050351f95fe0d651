/*
 * Builds the prompt with its default in brackets and hands it to ENTCHA, putting question and
 * default on two lines when they are too long for one.
 */
#include <algorithm>
#include <string>

#include "kaplex.hpp"
#include "kaplex_data.hpp"

void ENTHLP(std::string_view QUEST, std::string_view DEFLT, std::string& X) {
    std::string_view d = kaplex::trimmed(DEFLT.substr(0, 80));
    const std::size_t b = d.find_first_not_of(' ');
    std::string def = b == std::string_view::npos ? std::string(" ") : std::string(d.substr(b));
    // At most 47 characters keeps the padding of 48 - q.size() positive.
    const std::size_t lq = static_cast<std::size_t>(std::clamp(kaplex::len_trim(QUEST), 1, 47));
    const std::string q = kaplex::fixed(QUEST, lq);
    std::string prompt;
    // Brackets and blank add 3, so 46 still fits the 50 columns of ENTCHA: "Overwrite (Y/N)" with
    // "N" counts 16 and gives a prompt of 19.
    if (q.size() + def.size() > 46) {
        kaplex::screen_line(std::string(48 - q.size(), ' ') + q);
        prompt = " [" + def + "]";
    } else {
        prompt = q + " [" + def + "]";
    }
    ENTCHA(prompt.substr(0, 80), X);
}
