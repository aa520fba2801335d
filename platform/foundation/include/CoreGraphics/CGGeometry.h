#ifndef COREGRAPHICS_CGGEOMETRY_H_
#define COREGRAPHICS_CGGEOMETRY_H_

// A size in points or pixels, as the platform's graphics types give it.
struct CGSize {
  double width = 0;
  double height = 0;
};

#endif
