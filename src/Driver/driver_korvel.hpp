#pragma once
// The surface-water side of a coupled run (run mode 3): the driver's part of
// the exchange with the separately running surface-water model. The
// surface-water model sets the outer rhythm: for each of its steps the flow
// model runs the flow steps that fit, its river, drain and salt fluxes are
// collected per surface-water unit after every flow step, and at the end of
// the step the unsaturated-zone and solute models add sprinkling demand,
// run-on and salt before the answer goes out and the next signal is awaited.
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace driver {

// What the surface-water exchange asks of the unsaturated-zone and solute
// models. Each entry mirrors one component routine; a run of mode 3 needs
// all of them (see set_surface_water_sides).
struct SurfaceWaterSides {
    // Restores the unsaturated-zone state when RESTORE holds, else saves it
    // when SAVE holds.
    std::function<void(bool SAVE, bool RESTORE)> uz_saverestore;
    // Number and surface-water unit ids of the unsaturated-zone records that
    // are coupled to a surface-water unit.
    std::function<bool(int& N)> uz_krv_count;
    std::function<bool(std::span<int> IDS)> uz_krv_ids;
    // Supply fractions of the surface-water units, through the table from the
    // unit list to the records (values, target count, map, offsets, no-data).
    std::function<bool(std::span<const float>, int, std::span<const int>, std::span<const int>, float)>
        uz_get_fractions;
    // Cumulative sprinkling demand on surface water and run-on per record.
    std::function<bool(std::span<float>, float)> uz_put_sprinkling;
    std::function<bool(std::span<float>, float)> uz_put_runon;
    // Surface-water salt concentrations per record, the solute step, the salt
    // sent to the surface water per record and the end of the solute step.
    std::function<bool(std::span<const float>, int, std::span<const int>, std::span<const int>, float)>
        sol_get_salt;
    std::function<void()> sol_perform_iter;
    std::function<bool(std::span<float>, float)> sol_put_salt;
    std::function<void(double TIME)> sol_finish_step;
    // True when the sides are the unsaturated-zone and solute models
    // themselves: the driver then runs them in every flow step as in run
    // mode 2, and hands the solute model the flow model's river stages and
    // fluxes after each one.
    bool models = false;

    bool complete() const;
};

// The sides of the unsaturated-zone and solute models of this program.
SurfaceWaterSides model_sides();

// The sides a run of mode 3 uses; a run without them refuses mode 3.
void set_surface_water_sides(SurfaceWaterSides sides);
const SurfaceWaterSides* surface_water_sides();

// Loop state of the surface-water rhythm.
struct KorvelLoop {
    double currentTimeKorvel = 0.0;
    double endOfCurrentTimeStepKorvel = 0.0;
    int IKRVSTEP = 0;
    bool LKRVNEWPERIOD = false;
    bool LFIRSTKRVSTEP = false;
};

// Options of the surface-water record that the exchange uses.
struct KorvelOptions {
    std::string KRVRECORD;
    std::string WDKRV;
    std::string DXCROOT;
    int NHRIVSYS = 0;
    std::vector<int> HRIVSYS;
    int NWRIVSYS = 0;
    std::vector<int> WRIVSYS;
    // The solute model's river and drain subsystems (0 when not given).
    bool LDKT = false;
    int IPRIVSYS = 0, ISRIVSYS = 0, ITRIVSYS = 0, IBDRNSYS = 0, IODRNSYS = 0;
};

// Component set-up: reads the record in the surface-water folder and hands
// the exchange-file root to the flow model.
void korvel_init_component(const KorvelOptions& O);
// Reads the id lists and waits for the first signal; ENDSIM is set when the
// surface-water model had already finished.
void korvel_init_simulation(const KorvelOptions& O, KorvelLoop& L, bool& ENDSIM, double TIME);
// Id lists of all three sides and the coupling tables between them.
void korvel_init_tables(int IGRID, const KorvelOptions& O);
// Start of a surface-water step: step counter, times, the step's input and
// the levels and fractions handed to the flow and unsaturated-zone models.
// Returns the start time of the step.
double korvel_start_step(int IGRID, const KorvelOptions& O, KorvelLoop& L);
// After every flow step of DT days: the flow model's river, drain and salt
// fluxes per surface-water unit, as the volumes and loads of the step.
void korvel_after_flow_step(int IGRID, const KorvelOptions& O, double DT);
// End of a surface-water step: salt, solute step, sprinkling demand and
// run-on, the result file and answer, and the wait for the next signal
// (ENDSIM set when the surface-water model has finished).
void korvel_end_step(const KorvelOptions& O, KorvelLoop& L, const std::string& WDVDXSUB, bool LSOLUTE,
                     double TIME, bool& ENDSIM);
// Releases the lists, tables and exchange arrays of the simulation.
void korvel_release();

}  // namespace driver
