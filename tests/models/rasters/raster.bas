# IBOUND and starting heads from rasters of the model grid (starting heads
# read as halves and doubled)
FREE
OPEN/CLOSE ibound.vgf 1 (FREE) -1 SCALING 2 0
-999.0
OPEN/CLOSE strt.vgf FCT=2 (FREE) -1 SCALING 2 0
