// Library-internal: the lane contract of the vector kernels and the lane helpers they share. The
// kernels are written once over a lane-operations type V (below), one job per header:
// vector_moves.h and chain_tags.h (the displacement moves), block_exchange.h (the exchange),
// partition_visits.h (the partitions' visits and skims), insert_sort_vec.h (the insertion sort).
// Each form's file (kernels_<set>.cpp) defines its V, states its choices (form_choices.h) and
// includes them, compiled with its own instruction-set flags. What every form promises: the form
// contract in sort_forms.h.
//
// Everything here has internal linkage on purpose: with external linkage the linker would keep
// one copy of each shared instantiation or inline helper, possibly the one compiled for AVX-512,
// and the SSE2 path would then execute AVX-512 instructions.
//
// No access, masked-off lanes included, reaches a page that holds none of its arrays' records:
// the program need not own such a page, and the VEX masked moves of AVX2 may fault on the memory
// of unselected lanes (AMD leaves it to the implementation; emulators do fault), unlike the masked
// moves of AVX-512, which suppress faults on masked-off lanes by definition. A vector-aligned block
// never spans two pages, so one that holds a record of its array may be touched whole; blocks that
// could reach beyond the arrays' pages are the block below an array's first one, which is never
// read, and the unaligned partial tag blocks at the arrays' ends and a move's stretch shorter than
// a vector, which V keeps in bounds. Every other unaligned access of a move, a partition or an
// exchange lies inside its stretch or range.
//
// Every lane type provides, for vectors of kLanes 32-bit lanes (lane l of a bit mask is bit l),
// and kChoices, its form's FormChoices (form_choices.h):
//   Vec splat(uint32_t), Vec load(const uint32_t*) -- the address aligned to the vector width;
//   loadu, storeu -- load and store at any address of a 32-bit word;
//   loadu_lanes(const uint32_t*, unsigned lanes) -- at any address of a 32-bit word, at least one
//       lane selected; only the selected lanes' memory is read, where the unselected ones may lie
//       on a neighbouring page that holds none of the arrays' records: the type keeps off it;
//       unselected lanes load as zero;
//   unsigned eq_mask(Vec, Vec).
// The moves' lanes M (a form's MoveRegisters, which may be its V or a type of its own) also
// provide bool any_eq4(const uint32_t*, Vec key) -- any of four consecutive aligned vectors holds
// key -- and what their kChoices.tag_pass needs (chain_tags.h); for GroupLoop::kInlinedMaskPacked
// (form_choices.h), ChainMask chain_bits4_packed(const uint32_t*, Vec key) -- the chain positions
// of four consecutive aligned vectors, bit b for position p + b.
// The lanes V of the partitions, the exchange and the insertion sort also provide:
//   using MoveRegisters = M -- the moves' lanes;
//   void store(uint32_t*, Vec) -- aligned;
//   Vec load_lanes(const uint32_t*, unsigned lanes), void store_lanes(uint32_t*, Vec, unsigned)
//       -- aligned address, at least one lane selected; only the selected lanes' memory is read
//          or written (the others may lie outside the arrays, on the same page); unselected lanes
//          load as zero;
//   storeu_lanes -- store_lanes at any address of a 32-bit word, kept off a neighbouring page as
//       loadu_lanes is;
//   unsigned gt_mask(Vec a, Vec b) -- a > b unsigned;
//   Vec reverse(Vec) -- the lanes in reverse order;
//   Vec shift_in(Vec cur, Vec lower) -- lane 0 = lower's top lane, lane l = cur's lane l - 1;
//   Vec blend(unsigned lanes, Vec a, Vec b) -- b's lanes where selected, a's elsewhere;
//   for SkimCompare::kInRegisters: Vec gt(Vec a, Vec b) -- all ones in the lanes where a > b
//       unsigned, else zero; Vec both(Vec, Vec), Vec either(Vec, Vec) -- bitwise and, or;
//       unsigned mask_of(Vec) -- bit l for each lane l of all ones (lanes all ones or zero);
//   for OrderedSkim::kNeighbourBlocks: first_unordered_step(keys, mid, distance, reach), the
//       form's own ordered skim (the contract of VectorPolicy::skim_ordered);
//   for InsertionShift::kAlignedBlocks: Vec prepare_shift(Vec), Vec shift_prepared(Vec cur,
//       Vec lower) -- shift_in of two blocks prepared once each:
//       shift_prepared(prepare_shift(c), prepare_shift(l)) = shift_in(c, l);
//   using InsertionWindows -- the lanes of the insertion's register windows (V itself, or a type
//       of its own): kLanes, Vec, splat, loadu, storeu, a LaneSet type and
//       LaneSet above(Vec a, Vec b) -- the lanes where a > b unsigned; bool every_lane(LaneSet);
//       LaneSet with_top_lane(LaneSet) -- the set and the top lane; Vec pick(LaneSet, Vec a, Vec b)
//       -- b's lanes in the set, a's elsewhere; Vec down_one(Vec v) -- lane l = v's lane l + 1,
//       the top lane any value.
#pragma once

#include <cstdint>

// An entry point of an x86 kernel file, whose functions a 32-bit build compiles assuming a stack
// aligned to their vectors' width (sort/CMakeLists.txt): it aligns the stack itself, once per
// call, for the functions it calls. Every external function of those files carries it.
#if defined(__i386__)
#define SORTBENCH_KERNEL_ENTRY __attribute__((force_align_arg_pointer))
#else
#define SORTBENCH_KERNEL_ENTRY
#endif

namespace {

template <unsigned kLanes>
unsigned lane_of(const uint32_t* p) {
    return static_cast<unsigned>((reinterpret_cast<uintptr_t>(p) / sizeof(uint32_t)) % kLanes);
}

// Address of position `index` of the array, which may lie before its start: only the lanes that a
// masked load or store selects are read or written there, and the block at it holds some of the
// array's records.
inline uint32_t* position(uint32_t* base, intptr_t index) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uintptr_t>(base) +
                                       static_cast<uintptr_t>(index) * sizeof(uint32_t));
}

inline unsigned highest_lane(unsigned mask) {
    return 31u - static_cast<unsigned>(__builtin_clz(mask));
}

inline unsigned lowest_lane(unsigned mask) {
    return static_cast<unsigned>(__builtin_ctz(mask));
}

// The lane-by-lane stand-ins for a masked load and store, for sets that have none and for blocks
// where a masked move could reach a page it must not: only the selected lanes' memory is read or
// written, at any address of a 32-bit word. Unselected lanes load as zero. The loops go over the
// selected lanes' bits, one scalar access each: a loop over every lane with a test per lane is
// one the compiler may turn into the very masked move these stand in for.
template <class V>
typename V::Vec load_selected_lanes(const uint32_t* p, unsigned lanes) {
    uint32_t values[V::kLanes] = {};
    for (; lanes != 0; lanes &= lanes - 1u) {
        const unsigned l = lowest_lane(lanes);
        values[l] = p[l];
    }
    return V::loadu(values);
}

template <class V>
void store_selected_lanes(uint32_t* p, typename V::Vec v, unsigned lanes) {
    uint32_t values[V::kLanes];
    V::storeu(values, v);
    for (; lanes != 0; lanes &= lanes - 1u) {
        const unsigned l = lowest_lane(lanes);
        p[l] = values[l];
    }
}

template <class V>
struct Lanes {
    static constexpr unsigned kAll = (1u << V::kLanes) - 1u;

    // Lanes 0..top.
    static unsigned up_to(intptr_t top) {
        return kAll >> (V::kLanes - 1u - static_cast<unsigned>(top));
    }

    // Lanes l of a block with start + l >= 0.
    static unsigned from_zero(intptr_t start) {
        if (start >= 0) {
            return kAll;
        }
        if (start <= -static_cast<intptr_t>(V::kLanes)) {
            return 0;
        }
        return (kAll << static_cast<unsigned>(-start)) & kAll;
    }
};

}  // namespace
