#pragma once
// Results kept from one call to the next: a pure function called again with
// arguments of the same bits gives the same result without the work.
#include <bit>
#include <cmath>
#include <cstdint>
#include <tuple>

namespace vdx {

// The same number to the bit (a NaN matches only its own bits).
inline bool same_bits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}
inline bool same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// A function's last result with the arguments it was made from: a call
// with arguments of the same bits gives that result again without the work.
template <class R, class... A>
class Held {
public:
    template <class F>
    const R& operator()(F&& f, A... a) {
        if (!made_ || !same_as_kept(a...)) {
            value_ = f(a...);
            args_ = {a...};
            made_ = true;
        }
        return value_;
    }
    // The next call works its result out again.
    void forget() { made_ = false; }

private:
    bool same_as_kept(A... a) const {
        return std::apply([&](auto... k) { return (same_bits(k, a) && ...); }, args_);
    }
    bool made_ = false;
    std::tuple<A...> args_{};
    R value_{};
};

// std::pow, keeping the arguments and the result of the last call: a
// temperature factor of the day is the same for every unit of a crop under
// one weather station. One object per place it is called from.
class HeldPow {
public:
    double operator()(double x, double y) {
        return held_([](double a, double b) { return std::pow(a, b); }, x, y);
    }

private:
    Held<double, double, double> held_;
};

}  // namespace vdx
