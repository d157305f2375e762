// The SDL window backend. Only the program links it; tests and the headless runs do without.
#pragma once

// Lets initgraph open the window (the default, unless PLT_UsaHeadless chose the scripted
// backend). Called by main before graphics starts.
void PLT_RegistraJanela();

// Shows the picture beside the screen (PLT_Lado) as the run left it. Called by main when the run
// ends: the page's scripted run has no display of its own until then. Does nothing without a
// display.
void PLT_MostraLado();
