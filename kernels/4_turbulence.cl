
/* ---- Curl-noise turbulence ---- */

INLINE float fv_hash(float2 p) {
    float h = p.x * 127.1f + p.y * 311.7f;
    return fractPart(sin(h) * 43758.5453123f);
}

/* Value noise from the hashes at the four lattice corners around p. */
INLINE float fv_blendCorners(float2 p, float2 pf, float a, float b, float c, float d) {
    float2 f = p - pf;
    f = f * f * (3.0f - 2.0f * f);
    return mix(mix(a, b, f.x), mix(c, d, f.x), f.y);
}

/* Calls, not inlined: most steps never take them, and every inlined sine
   swells the loops around them. */
__attribute__((noinline)) float fv_hashCall(float2 p) {
    return fv_hash(p);
}

__attribute__((noinline)) float fv_smoothNoise(float2 p) {
    float2 pf = floor(p);
    return fv_blendCorners(p, pf, fv_hash(pf), fv_hash(pf + (float2)(1.0f, 0.0f)),
                           fv_hash(pf + (float2)(0.0f, 1.0f)), fv_hash(pf + (float2)(1.0f, 1.0f)));
}

/* The noise's scale and drift at a time: both turbulence kernels derive them alike. */
typedef struct {
    float baseFreq;
    float2 drift;
} FvField;

INLINE FvField fv_field(float turb_size, float turb_speed, float time) {
    float ts = fmax(turb_size, 0.1f);
    float spd = 0.3f + turb_speed * turb_speed * 4.0f;
    float tt = fmod(time * spd, 1000.0f);
    FvField f;
    f.baseFreq = 0.2f / ts;
    f.drift = (float2)(tt * 1.7f, tt * 1.3f);
    return f;
}

/* Noise-space point of cell (a, b): one grid cell is the difference step. */
INLINE float2 fv_point(int a, int b, FvField f) {
    return (float2)((float)a, (float)b) * f.baseFreq + f.drift;
}

/* The hash is a sine of a large argument, the dearest part of a step. It
   depends on the lattice point alone, and the noise drifts by a few lattice
   steps at most per step, so the hashes of the lattice points under the grid
   are kept from step to step, in a pair of buffers the step swaps. Each holds:
   - for octave k, a window of FV_WINDOW_SIDE << k slots a side, row by row
     from the smallest lattice point the grid's taps reach;
   - a record per octave of where its window stood (kept, lo, span);
   - the noise at every point the cells read, cells -1 to N_GRID each way.
   zarnet_turbulence_lattice fills the windows from the other buffer's,
   hashing only points that were outside them, and works out the noise;
   zarnet_turbulence takes the noise's differences. When any octave's points
   span more than its window, nothing is kept and the turbulence works the
   noise out itself. */
#define FV_WINDOW_SIDE 160
#define FV_OCTAVES 3
#define FV_WINDOW_SLOTS (FV_WINDOW_SIDE * FV_WINDOW_SIDE * (1 + 4 + 16))
#define FV_RECORD_INTS 8
#define FV_NOISE_SIDE (N_GRID + 2)

typedef struct {
    int used;
    int side;
    int first;  /* the window's first slot */
    int2 lo;    /* smallest lattice point under the grid's taps */
    int2 span;  /* the points run from lo to lo + span */
} FvWindow;

INLINE FvWindow fv_window(int octave, FvField f) {
    FvWindow w;
    w.side = FV_WINDOW_SIDE << octave;
    w.first = FV_WINDOW_SIDE * FV_WINDOW_SIDE * ((1 << (2 * octave)) - 1) / 3;
    float m = (float)(1 << octave);
    /* Rounding is monotonic, so the taps of cells -1 and N_GRID bound every
       tap's lattice point; each tap also reads the point one further on. */
    float2 lo = floor(m * fv_point(-1, -1, f));
    float2 span = floor(m * fv_point(N_GRID, N_GRID, f)) - lo + 1.0f;
    /* Written so that a NaN leaves the octave unkept; bounded points convert exactly. */
    w.used = span.x >= 0.0f && span.y >= 0.0f && span.x < (float)w.side && span.y < (float)w.side &&
             fabs(lo.x) < 1.0e6f && fabs(lo.y) < 1.0e6f;
    w.lo = w.used ? convert_int2(lo) : (int2)(0);
    w.span = w.used ? convert_int2(span) : (int2)(0);
    return w;
}

/* The same for every work-item of a dispatch. */
INLINE bool fv_keepsAll(FvField f) {
    return fv_window(0, f).used && fv_window(1, f).used && fv_window(2, f).used;
}

INLINE __global int* fv_record(__global float* lattice, int octave) {
    return (__global int*)(lattice + FV_WINDOW_SLOTS) + octave * FV_RECORD_INTS;
}

INLINE __global float* fv_noise(__global float* lattice) {
    return lattice + FV_WINDOW_SLOTS + FV_OCTAVES * FV_RECORD_INTS;
}

/* Row r of a window in out: each point's value from the window held in `in`
   (described by its record) where that window covered it, else its hash. */
INLINE void fv_fillRow(__global float* out, __global float* in, int octave, FvWindow w, int r) {
    __global const int* held = fv_record(in, octave);
    int2 heldSpan = held[0] ? (int2)(held[3], held[4]) : (int2)(-1);
    int2 there = w.lo + (int2)(0, r) - (int2)(held[1], held[2]);
    /* The columns the held window covers on this row, if any. */
    bool rowHeld = there.y >= 0 && there.y <= heldSpan.y;
    int keptFrom = rowHeld ? clamp(-there.x, 0, w.span.x + 1) : w.span.x + 1;
    int keptTo = rowHeld ? clamp(heldSpan.x - there.x, -1, w.span.x) : w.span.x;
    __global float* row = out + w.first + r * w.side;
    __global const float* from = in + w.first + there.y * w.side + there.x;
    for (int c = 0; c <= w.span.x; ++c) {
        row[c] = c >= keptFrom && c <= keptTo ? from[c] : fv_hashCall(convert_float2(w.lo + (int2)(c, r)));
    }
}

/* The blend weight along one axis, as fv_blendCorners weighs each. */
INLINE float fv_fade(float t) {
    return t * t * (3.0f - 2.0f * t);
}

/* Fills lattice_out from lattice_in and works out the noise there. The first
   row of work-items does it, each taking whole rows of noise points in
   strides of the dispatch's width and first filling the window rows under
   them. Where two take the same window row they write the same values: a
   kept window's points are less than two lattice steps apart, so the rows
   under the noise rows are every row of the window. */
__kernel void zarnet_turbulence_lattice(__global float* lattice_out, __global float* lattice_in,
                                        float turb_size, float turb_speed, float time) {
    if (get_global_id(1) != 0) return;
    int gx = (int)get_global_id(0);
    FvField f = fv_field(turb_size, turb_speed, time);
    FvWindow w[FV_OCTAVES];
    for (int octave = 0; octave < FV_OCTAVES; ++octave) w[octave] = fv_window(octave, f);
    bool keepsAll = w[0].used && w[1].used && w[2].used;
    if (gx == 0) {
        for (int octave = 0; octave < FV_OCTAVES; ++octave) {
            __global int* record = fv_record(lattice_out, octave);
            record[0] = keepsAll;
            record[1] = w[octave].lo.x;
            record[2] = w[octave].lo.y;
            record[3] = w[octave].span.x;
            record[4] = w[octave].span.y;
        }
    }
    if (!keepsAll) return;
    __global float* noise = fv_noise(lattice_out);
    for (int b = gx - 1; b <= N_GRID; b += (int)get_global_size(0)) {
        /* fv_smoothNoise's blend from the kept windows, taken apart by axis:
           what depends on the row alone (its y does not depend on the cell's
           x) is worked out once per row, the window rows under it filled first. */
        __global const float* rows[FV_OCTAVES];
        float blendY[FV_OCTAVES];
        for (int octave = 0; octave < FV_OCTAVES; ++octave) {
            float py = (float)(1 << octave) * fv_point(0, b, f).y;
            float pfy = floor(py);
            int r = (int)pfy - w[octave].lo.y;
            fv_fillRow(lattice_out, lattice_in, octave, w[octave], r);
            fv_fillRow(lattice_out, lattice_in, octave, w[octave], r + 1);
            blendY[octave] = fv_fade(py - pfy);
            rows[octave] = lattice_out + w[octave].first + r * w[octave].side;
        }
        __global float* row = noise + (b + 1) * FV_NOISE_SIDE + 1;
        for (int a = -1; a <= N_GRID; ++a) {
            float px = fv_point(a, b, f).x;
            float n[FV_OCTAVES];
            for (int octave = 0; octave < FV_OCTAVES; ++octave) {
                float mx = (float)(1 << octave) * px;
                float pfx = floor(mx);
                float fx = fv_fade(mx - pfx);
                __global const float* q = rows[octave] + ((int)pfx - w[octave].lo.x);
                int side = w[octave].side;
                n[octave] = mix(mix(q[0], q[1], fx), mix(q[side], q[side + 1], fx), blendY[octave]);
            }
            row[a] = 0.5f * n[0] + 0.25f * n[1] + 0.125f * n[2];
        }
    }
}

/* When the windows do not hold the lattice, a work-group hashes each lattice
   point its cells touch once, into a table per octave, and the cells read the
   same values back. An octave whose points do not fit hashes in place. */
#define FV_TABLE_SIDE 24

typedef struct {
    float2 origin;  /* lattice point of the table's first entry */
    int cols;
    int used;       /* the octave reads from the table */
} FvTable;

/* Hashes the lattice points under the taps of this work-group's cells (the
   group's cells and a ring of one cell) at octave scale m. Every work-item
   of the group calls it; the caller waits at a barrier before reading. */
INLINE FvTable fv_fillTable(__local float* table, float m, FvField f) {
    int x0 = (int)(get_global_id(0) - get_local_id(0));
    int y0 = (int)(get_global_id(1) - get_local_id(1));
    float2 lo = floor(m * fv_point(x0 - 1, y0 - 1, f));
    float2 hi = floor(m * fv_point(x0 + (int)get_local_size(0), y0 + (int)get_local_size(1), f));
    float2 span = hi - lo;
    FvTable t;
    t.origin = lo;
    t.used = span.x >= 0.0f && span.y >= 0.0f && span.x <= FV_TABLE_SIDE - 2 && span.y <= FV_TABLE_SIDE - 2;
    t.cols = t.used ? (int)span.x + 2 : 0;
    int count = t.used ? t.cols * ((int)span.y + 2) : 0;
    int lid = (int)(get_local_id(1) * get_local_size(0) + get_local_id(0));
    int lsz = (int)(get_local_size(0) * get_local_size(1));
    for (int e = lid; e < count; e += lsz) {
        table[e] = fv_hash(lo + (float2)((float)(e % t.cols), (float)(e / t.cols)));
    }
    return t;
}

/* One octave of the noise at p: the same values as fv_smoothNoise. */
INLINE float fv_octave(float2 p, __local const float* table, FvTable t) {
    if (!t.used) return fv_smoothNoise(p);
    float2 pf = floor(p);
    int i = (int)(pf.y - t.origin.y) * t.cols + (int)(pf.x - t.origin.x);
    return fv_blendCorners(p, pf, table[i], table[i + 1], table[i + t.cols], table[i + t.cols + 1]);
}

INLINE float fv_fbm(float2 p, __local const float* tables, const FvTable* t) {
    return 0.5f * fv_octave(p, tables, t[0]) + 0.25f * fv_octave(2.0f * p, tables + FV_TABLE_SIDE * FV_TABLE_SIDE, t[1]) +
           0.125f * fv_octave(4.0f * p, tables + 2 * FV_TABLE_SIDE * FV_TABLE_SIDE, t[2]);
}

/* Every cell reads the noise at its four neighbours, so each noise point is
   read by up to four cells: a work-group evaluates the points of its cells and
   their one-cell ring once, into a table, when the ring fits. */
#define FV_POINTS_MAX 256

/* Runs after zarnet_turbulence_lattice with the same size, speed and time. */
__kernel void zarnet_turbulence(__global float2* vel, float turb_strength, float turb_size,
                                float turb_speed, float time, __global float* lattice) {
    __local float tables[FV_OCTAVES * FV_TABLE_SIDE * FV_TABLE_SIDE];
    __local float points[FV_POINTS_MAX];
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (turb_strength < 0.001f) return;

    FvField f = fv_field(turb_size, turb_speed, time);
    float nR, nL, nU, nD;
    if (fv_keepsAll(f)) {
        if (x >= N_GRID || y >= N_GRID) return;
        __global const float* noise = fv_noise(lattice) + (y + 1) * FV_NOISE_SIDE + x + 1;
        nR = noise[1];
        nL = noise[-1];
        nU = noise[-FV_NOISE_SIDE];
        nD = noise[FV_NOISE_SIDE];
    } else {
        /* Work-items beyond the grid help fill the tables and write nothing. */
        FvTable t[3];
        t[0] = fv_fillTable(tables, 1.0f, f);
        t[1] = fv_fillTable(tables + FV_TABLE_SIDE * FV_TABLE_SIDE, 2.0f, f);
        t[2] = fv_fillTable(tables + 2 * FV_TABLE_SIDE * FV_TABLE_SIDE, 4.0f, f);
        barrier(CLK_LOCAL_MEM_FENCE);

        /* The ring's points, row by row from the group's first cell less one. */
        int lsx = (int)get_local_size(0);
        int ringCols = lsx + 2;
        int ringCount = ringCols * ((int)get_local_size(1) + 2);
        bool shared = ringCount <= FV_POINTS_MAX;
        int x0 = (int)(get_global_id(0) - get_local_id(0)) - 1;
        int y0 = (int)(get_global_id(1) - get_local_id(1)) - 1;
        int lid = (int)(get_local_id(1) * get_local_size(0) + get_local_id(0));
        int lsz = (int)(get_local_size(0) * get_local_size(1));
        for (int e = shared ? lid : ringCount; e < ringCount; e += lsz) {
            points[e] = fv_fbm(fv_point(x0 + e % ringCols, y0 + e / ringCols, f), tables, t);
        }
        barrier(CLK_LOCAL_MEM_FENCE);
        if (x >= N_GRID || y >= N_GRID) return;

        if (shared) {
            int c = ((int)get_local_id(1) + 1) * ringCols + (int)get_local_id(0) + 1;
            nR = points[c + 1];
            nL = points[c - 1];
            nU = points[c - ringCols];
            nD = points[c + ringCols];
        } else {
            nR = fv_fbm(fv_point(x + 1, y, f), tables, t);
            nL = fv_fbm(fv_point(x - 1, y, f), tables, t);
            nU = fv_fbm(fv_point(x, y - 1, f), tables, t);
            nD = fv_fbm(fv_point(x, y + 1, f), tables, t);
        }
    }

    /* The noise gradient turned a quarter: a divergence-free push. */
    float2 curlForce = (float2)((nD - nU) * 0.5f, -(nR - nL) * 0.5f);

    int idx = IDX(x, y);
    float2 v = vel[idx] + curlForce * (turb_strength * 25.0f * GRID_SCALE * PHYS_COMP);
    vel[idx] = clamp(v, -3000.0f, 3000.0f);
}
