// The open options the file-layer tests hand fio::open.
#pragma once

#include <cstdint>

#include "fio_units.hpp"

namespace fio_test {

inline fio::OpenSpec spec(fio::Status st, fio::Form form = fio::Form::Formatted,
                          fio::Access acc = fio::Access::Sequential, std::int64_t recl = 0) {
    fio::OpenSpec s;
    s.status = st;
    s.form = form;
    s.access = acc;
    s.recl = recl;
    return s;
}

}  // namespace fio_test
