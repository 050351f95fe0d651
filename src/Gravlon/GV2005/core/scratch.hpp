#pragma once
// Work arrays of a grid lent out by name. A routine that needs a cell-sized
// work array takes it under its name for as long as it works with it and
// gives it back when the lease ends:
//
//     auto thick = GLOBAL::take_scratch(G, scratch::Name::SaturatedThickness, "SGWF2BCF7H");
//     (*thick)(j, i, k) = ...;
//
// Each name means one thing, so a budget's cell terms can never be mistaken
// for the thicknesses of the conductance step or the solver's residuals.
// Builds with VESK_BOUNDS_CHECK stop the run when a buffer is taken while
// another user still holds it; every build records the holder.
#include <array>
#include <string>

#include "vesk_array.hpp"
#include "vesk_stop.hpp"

namespace scratch {

enum class Name {
    CellTerms,           // cell-by-cell budget terms and the layer values of head output (BUFCEL)
    SaturatedThickness,  // saturated thicknesses of the layer whose conductances are formed
    SolverResidual,      // residuals of the solver's inner iterations
};
inline constexpr int kNames = 3;

inline const char* text(Name n) {
    switch (n) {
        case Name::CellTerms:
            return "cell terms";
        case Name::SaturatedThickness:
            return "saturated thickness";
        case Name::SolverResidual:
            return "solver residual";
    }
    return "?";
}

// Who holds each named buffer of a grid (null: nobody).
class Holders {
public:
    void take(Name n, const char* user) {
        const char*& who = who_[index(n)];
#ifdef VESK_BOUNDS_CHECK
        if (who != nullptr) {
            vesk::stop(1, std::string("Work array \"") + text(n) + "\" taken by " + user + " while " + who +
                              " still holds it");
        }
#endif
        who = user;
    }
    void give_back(Name n) { who_[index(n)] = nullptr; }
    const char* holder(Name n) const { return who_[index(n)]; }

private:
    static std::size_t index(Name n) { return static_cast<std::size_t>(n); }
    std::array<const char*, kNames> who_{};
};

// The use of a named buffer; gives it back when it ends.
template <class A>
class Lease {
public:
    Lease(Holders& holders, Name name, A& array, const char* user) : holders_(&holders), name_(name), array_(&array) {
        holders.take(name, user);
    }
    ~Lease() {
        if (holders_ != nullptr) holders_->give_back(name_);
    }
    Lease(Lease&& other) noexcept : holders_(other.holders_), name_(other.name_), array_(other.array_) {
        other.holders_ = nullptr;
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Lease& operator=(Lease&&) = delete;

    A& operator*() const { return *array_; }
    A* operator->() const { return array_; }

private:
    Holders* holders_;
    Name name_;
    A* array_;
};

// The named work arrays of one grid other than BUFCEL, which the grid data
// hold themselves.
struct Pool {
    Holders holders;
    vesk::Array<double, 3> thickness;  // (NUMCOL,NUMROW,NLAY)
    vesk::Array<float, 1> residual;    // (NCELLS)
};

}  // namespace scratch
