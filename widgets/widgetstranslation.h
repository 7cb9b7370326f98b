#ifndef ORVEL_WIDGETSTRANSLATION_H
#define ORVEL_WIDGETSTRANSLATION_H

namespace Orvel
{
// The gettext domain of every text the widgets library shows; internal, not installed.
inline constexpr char translationDomain[] = "orvel5";
}

#endif
