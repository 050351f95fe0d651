#pragma once
// What the layer-flow package of a grid (block-centred, layer-property or
// hydrogeologic-unit flow) shows other packages of its cells: the streams,
// the lakes, the multi-node wells and the unsaturated zone take a cell's
// conductivities, specific yield and storage through this view alone, never
// through the package's module data. The package builds the view in its own
// source, over the record of the view's grid (not whichever record is
// current), and its row offers it; a reader takes the view of the active
// row. A reader still forms some values by rules of its own for each kind
// of layer flow (the lakes' interface conductances, the wells' thickness of
// a convertible layer): `flow` says which kind runs.
//
// A layer is given by its number k, a cell by its column c, row r and layer
// k; the values are those the package keeps after reading its input.
namespace layer_cells {

enum class Flow { None, Bcf, Lpf, Huf };

// One package's answers, each for the grid it is given.
struct Reads {
    // The package's own code of a layer's type: block-centred flow 0 to 3
    // (1 and 3: the transmissivity follows the head); layer-property flow 0
    // confined, else the layer's rank among the convertible layers;
    // hydrogeologic units 0 confined, else convertible.
    int (*layer_type)(int igrid, int k) = nullptr;
    // Hydraulic conductivity along rows. Block-centred flow keeps it only in
    // layers of type 1 and 3 (0 in the others, whose transmissivity it
    // keeps instead).
    float (*hk)(int igrid, int c, int r, int k) = nullptr;
    // Conductivity along columns over that along rows (0 where a unit grid
    // has no conductivity along rows).
    double (*anisotropy)(int igrid, int c, int r, int k) = nullptr;
    // The cell's own vertical hydraulic conductivity: the vertical array,
    // or the conductivity along rows over it where the layer gives the
    // ratio; of hydrogeologic units, the cell's thickness over the
    // resistance of the unit pieces inside it. Block-centred flow keeps
    // none (0).
    float (*vk)(int igrid, int c, int r, int k) = nullptr;
    // Specific yield: the secondary storage capacity over the cell's area
    // (block-centred layers of type 0 and 1 keep only the primary one,
    // which serves); of hydrogeologic units, the column's specific yield at
    // its top convertible cell, whatever k. False where the package keeps
    // none for the cell (a confined layer-property layer, a steady model).
    bool (*specific_yield)(int igrid, int c, int r, int k, double& sy) = nullptr;
    // Primary storage capacity (volume per unit head change).
    float (*storage)(int igrid, int c, int r, int k) = nullptr;
    // Layer-property flow: vertical conductivity of quasi-three-dimensional
    // confining bed `bed` (0 without beds and for the other packages).
    float (*bed_vk)(int igrid, int c, int r, int bed) = nullptr;
    // Block-centred flow with wetting keeps the vertical conductance between
    // layer k and k + 1 (false, and 0, otherwise).
    bool (*keeps_vertical_conductance)(int igrid) = nullptr;
    float (*vertical_conductance)(int igrid, int c, int r, int k) = nullptr;
    // Hydrogeologic units: the vertical value kept per cell (the resistance
    // between its centre and the centre of the cell below) and the vertical
    // flag of the last unit (0: its vertical value is a conductivity; else
    // the ratio of horizontal to vertical conductivity). 0 elsewhere.
    float (*vertical_resistance)(int igrid, int c, int r, int k) = nullptr;
    float (*last_unit_vani)(int igrid) = nullptr;
};

// The view of one grid; an empty view (flow None) where no layer-flow
// package runs.
struct Cells {
    Flow flow = Flow::None;
    int igrid = 0;
    const Reads* reads = nullptr;

    int layer_type(int k) const { return reads->layer_type(igrid, k); }
    float hk(int c, int r, int k) const { return reads->hk(igrid, c, r, k); }
    double anisotropy(int c, int r, int k) const { return reads->anisotropy(igrid, c, r, k); }
    float vk(int c, int r, int k) const { return reads->vk(igrid, c, r, k); }
    bool specific_yield(int c, int r, int k, double& sy) const {
        return reads != nullptr && reads->specific_yield(igrid, c, r, k, sy);
    }
    float storage(int c, int r, int k) const { return reads->storage(igrid, c, r, k); }
    float bed_vk(int c, int r, int bed) const { return reads->bed_vk(igrid, c, r, bed); }
    bool keeps_vertical_conductance() const { return reads->keeps_vertical_conductance(igrid); }
    float vertical_conductance(int c, int r, int k) const { return reads->vertical_conductance(igrid, c, r, k); }
    float vertical_resistance(int c, int r, int k) const { return reads->vertical_resistance(igrid, c, r, k); }
    float last_unit_vani() const { return reads->last_unit_vani(igrid); }
};

}  // namespace layer_cells
