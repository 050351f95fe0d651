#pragma once
// Helpers shared by the conjugate-gradient sources (not a public interface).
#include "pcg7.hpp"

namespace pcg7::detail {

// Gives grid IGRID a fresh record (releasing any earlier one) and makes it
// current, without saving it.
PCGMODULE::PCGMODULE_DATA& create_record(int IGRID);

}  // namespace pcg7::detail
