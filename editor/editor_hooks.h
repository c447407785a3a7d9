// Puts the editor's operations into the hook tables of the track loader and
// the front end, which sit below it. The program's entry calls it once,
// before start-up.
#pragma once

void editor_install();
