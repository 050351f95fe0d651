/*
 * Asks through ENTHLP and turns a blank answer into DEFLT exactly as passed, not as shortened for
 * display.
 */
#include <string>

#include "kaplex.hpp"
#include "kaplex_data.hpp"

void ENTDCH(std::string_view QUEST, std::string_view DEFLT, std::string& X) {
    std::string answer;
    ENTHLP(QUEST, DEFLT, answer);
    X = kaplex::len_trim(answer) == 0 ? std::string(DEFLT) : answer;
}
