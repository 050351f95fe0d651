#include "kaplex.hpp"

// Names written on another system may use backslashes. Case stays: a name
// the library builds is found again in the form it was built in, and an
// input name that differs in case from the file is found by the file layer.
void FLNAME(std::string& STRING) {
    for (char& c : STRING)
        if (c == '\\') c = '/';
}
