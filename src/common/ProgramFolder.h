#pragma once

#include <QString>

// The folder that holds the executable; the optional decoration files and the
// samples live there. Tests point it elsewhere with SetProgramFolder.
QString ProgramFolder();
void SetProgramFolder(const QString& folder);
