#pragma once

#include "calc/Calc.h"

#include <com/sun/star/uno/Reference.hxx>
#include <com/sun/star/uno/XComponentContext.hpp>

// The suite objects of Calc:: backed by a live UNO connection.
std::shared_ptr<Calc::ServiceManager>
MakeUnoServiceManager(const css::uno::Reference<css::uno::XComponentContext>& context);
