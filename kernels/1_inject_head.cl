/* Grid conventions shared by every kernel. N_GRID comes from the build options. */
#define COMP_CELLS 256
#define PAD_CELLS ((N_GRID - COMP_CELLS) / 2)
#define COMP_FRAC_START ((float)PAD_CELLS / (float)N_GRID)
#define COMP_FRAC_RANGE ((float)COMP_CELLS / (float)N_GRID)
#define GRID_SCALE (N_GRID / 128.0f)
#define PHYS_COMP (256.0f / N_GRID)

/* Clamped cell index: a neighbour beyond the border reads the edge cell. */
int IDX(int x, int y) {
    x = clamp(x, 0, N_GRID - 1);
    y = clamp(y, 0, N_GRID - 1);
    return y * N_GRID + x;
}
