// Hooks into the terrain generator for the unit tests. The program itself never calls these:
// in a run the generator's state only moves forward from program start.
#pragma once

// Back to the state at program start: random state 1, iMarca 0, iChaoMinComp 60,
// iChaoVertVar 10, both heads 0, and the rings released (pointers null), so that
// IniciaChao may be called again.
void TerrenoReinicia();

// One draw of the generator, exactly as ElemChao takes it: 0..32767.
int TerrenoSorteio();
