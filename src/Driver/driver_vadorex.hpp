#pragma once
// The unsaturated-zone side of a coupled run (run modes 2 and 3): the id
// lists of the flow model's coupled cells and of the unsaturated-zone
// model's coupling records, the two tables between them, the exchange arrays
// of heads, fluxes and storage factors, and the driver's calls into the
// unsaturated-zone component at each point of the time loop.
#include <string>
#include <vector>

namespace DRIVER_MODULE {

// Counts of the two id lists.
inline int XCHGRVTVKNID = 0;
inline int XCHTVKGRVNID = 0;
// Id lists and the flow model's cells (layer, row, column per element).
inline std::vector<int> XCHGRVTVKIDS, XCHGRVTVKCELLS, XCHTVKGRVIDS;
// Tables flow model -> unsaturated zone and back.
inline std::vector<int> XCHGRV2TVKMAP, XCHGRV2TVKOFF, XCHTVK2GRVMAP, XCHTVK2GRVOFF;
// Exchange arrays, refilled with the no-data value after each Put/Get pair.
inline std::vector<float> XCHGRVTVKHEADS, XCHTVKGRVFLUX, XCHTVKGRVSC;

void DRIVERXCHINITGRVTVK1();
void DRIVERXCHINITGRVTVK2();
void DRIVERXCHINIMAPGRVTVK();
// Releases the lists, tables and arrays above (the counts stay).
void DRIVERXCHDEALLOCATEGRVTVK();

}  // namespace DRIVER_MODULE

namespace driver {

// The driver's no-data value of the exchange arrays.
inline constexpr float kXchNoData = -99999.0f;

// Connects the data-exchange package to the cross-process exchange of
// coupled values: the partner lists of this process's table and the flux
// sum across processes. Before the flow model reads its exchange input.
void uz_connect_cross_process();
// Initialisation of a simulation: the flow model's ids and cells, the id
// states of this process, the unsaturated-zone model's start-up in WDVDXSUB.
void uz_init_simulation(int IGRID, const std::string& WDVDXSUB, double TIME);
// After the flow model's simulation type is known: the model's ids and the
// tables.
void uz_init_tables();
// The heads of the coupled cells to the unsaturated-zone records.
void uz_heads(int IGRID);
// Start of a flow step of length DT.
void uz_init_step(const std::string& WDVDXSUB, double DT, int& IVDXITER);
// Before a flow-model iteration: the unsaturated zone for the current heads,
// its fluxes (and, in a transient run, storage factors) to the flow model.
void uz_before_iteration(int IGRID, int& IVDXITER, bool STEADY, bool LLPF);
// After a flow-model iteration: the new heads back (when the iteration gave
// any), the model's iteration end and its convergence.
void uz_after_iteration(int IGRID, int IVDXITER, bool NEWHEADS, bool& LCONV);
void uz_finish_step(const std::string& WDVDXSUB, double TIME);
void uz_finish_simulation(const std::string& WDVDXSUB);
void uz_saverestore(const std::string& WDVDXSUB, bool SAVE, bool RESTORE);
struct KorvelOptions;
// After a flow step of run mode 3: the flow model's river stages, seepage
// and river and drain fluxes of the solute model's subsystems per coupling
// record of the unsaturated zone (whose tables the solute model shares).
void uz_solute_after_flow_step(int IGRID, const KorvelOptions& O);

}  // namespace driver
