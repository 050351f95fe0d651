#pragma once
// Module state: one object per process, defined in its header as
//
//     VESK_MODULE_STATE TYPE name_instance;
//     inline TYPE& name() { return name_instance; }
//
// The object is set up before any code runs (constant initialisation: its
// members are empty or fixed values), so reaching it takes no first-use
// test and no call.
//
// Clang before 15 cannot make a std::string at compile time. Built with it,
// state holding one is made by the start-up before main instead: reaching it
// is as guard-free, and no code run before main reads module state.
#if defined(__clang__) && __clang_major__ < 15
#define VESK_MODULE_STATE inline
#else
#define VESK_MODULE_STATE inline constinit
#endif
