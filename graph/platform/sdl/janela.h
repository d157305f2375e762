// The SDL window backend. Only the program links it; tests and the headless runs do without.
#pragma once

// Lets initgraph open the window (the default, unless PLT_UsaHeadless chose the scripted
// backend). Called by main before graphics starts.
void PLT_RegistraJanela();
