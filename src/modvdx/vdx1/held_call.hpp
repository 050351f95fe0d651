#pragma once
// Results kept from one call to the next: a pure function called again with
// arguments of the same bits gives the same result without the work.
#include <bit>
#include <cmath>
#include <cstdint>

namespace vdx {

// The same number to the bit (a NaN matches only its own bits).
inline bool same_bits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}
inline bool same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// std::pow, keeping the arguments and the result of the last call: a
// temperature factor of the day is the same for every unit of a crop under
// one weather station. One object per place it is called from.
class HeldPow {
public:
    double operator()(double x, double y) {
        if (!made_ || !same_bits(x, x_) || !same_bits(y, y_)) {
            value_ = std::pow(x, y);
            x_ = x;
            y_ = y;
            made_ = true;
        }
        return value_;
    }

private:
    bool made_ = false;
    double x_ = 0.0, y_ = 0.0, value_ = 0.0;
};

}  // namespace vdx
