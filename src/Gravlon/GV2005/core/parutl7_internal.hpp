#pragma once
// What the array and the list parameters share: the parameter table of the
// current grid, the entry of a definition and the activation of a parameter
// named on a stress-period line.
#include <string>
#include <string_view>

#include "gwf2bas7zor.hpp"
#include "utl7_list_internal.hpp"

namespace parutl7_shared {

PARAMMODULE::PARAMMODULE_DATA& params();

// Types compare over 4 characters, the shorter one extended with blanks.
std::string type_key(std::string_view type);
bool is_blank(std::string_view s);

// Slot of the parameter named name, entered with value when it is new
// (existed tells which); 0 when the table is full.
int enter_param(const std::string& name, float value, bool& existed);

// The value as read and, when a parameter value file changed it, as used.
void value_lines(int iout, float read, float used);

[[noreturn]] void numinst_error(int iout, const std::string& name, const std::string& type, const char* routine);

// Moves INSTNXT on by k instances of a new parameter and returns the next
// free instance as a 64-bit count (INSTNXT keeps at most the largest int:
// the table never holds that many, so check_instance_room then stops).
long long take_instances(int k);

// Stops the run when the instances defined so far (next free instance
// next) exceed the table.
void check_instance_room(int iout, long long next);

// A parameter named on a stress-period line: its slot, the instance
// selected (1 without instances) and the name as written.
struct Activation {
    int ip = 0;
    int inst = 1;
    std::string name;
};

// Reads the name (and instance) from w, checks them, and activates the
// parameter.
Activation activate(utl7_list::detail::Words& w, int iout, const std::string& pack, const std::string& ptyp,
                    const char* routine, bool blank_line_before);

}  // namespace parutl7_shared
