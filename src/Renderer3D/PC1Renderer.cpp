#include "Renderer3D/PC1Renderer.h"
