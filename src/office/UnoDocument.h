#pragma once

#include "office/UnoSupport.h"

// A spreadsheet document in the office: its sheets, its window, its storing and
// closing. readWhole: the office read all of the file (see Calc::Document::readWhole).
std::shared_ptr<Calc::Document> MakeUnoDocument(Reference<lang::XComponent> component,
                                                bool readWhole = true);
