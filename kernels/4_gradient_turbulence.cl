
/* ---- Gradient subtraction ---- */

__kernel void zarnet_gradient_sub(__global float2* vel, __global const float* pres,
                                  __global const float* collider, int hasCollider) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= N_GRID || y >= N_GRID) return;
    int idx = IDX(x, y);

    float s = solidFraction(collider, hasCollider, idx);
    if (s > 0.95f) {
        vel[idx] = (float2)(0.0f);
        return;
    }
    float2 v = vel[idx];
    v.x -= 0.5f * (pres[IDX(x + 1, y)] - pres[IDX(x - 1, y)]);
    v.y -= 0.5f * (pres[IDX(x, y + 1)] - pres[IDX(x, y - 1)]);
    if (s > 0.01f) v *= 1.0f - s;
    vel[idx] = v;
}

/* ---- Curl-noise turbulence ---- */

float fv_hash(float2 p) {
    float h = p.x * 127.1f + p.y * 311.7f;
    return fractPart(sin(h) * 43758.5453123f);
}

/* Value noise from the hashes at the four lattice corners around p. */
float fv_blendCorners(float2 p, float2 pf, float a, float b, float c, float d) {
    float2 f = p - pf;
    f = f * f * (3.0f - 2.0f * f);
    return mix(mix(a, b, f.x), mix(c, d, f.x), f.y);
}

float fv_smoothNoise(float2 p) {
    float2 pf = floor(p);
    return fv_blendCorners(p, pf, fv_hash(pf), fv_hash(pf + (float2)(1.0f, 0.0f)),
                           fv_hash(pf + (float2)(0.0f, 1.0f)), fv_hash(pf + (float2)(1.0f, 1.0f)));
}

/* The hash is a sine of a large argument, the dearest part of a step, and
   neighbouring cells share lattice points: a work-group hashes each lattice
   point its cells touch once, into a table per octave, and the cells read
   the same values back. An octave whose points do not fit hashes in place. */
#define FV_TABLE_SIDE 24

typedef struct {
    float2 origin;  /* lattice point of the table's first entry */
    int cols;
    int used;       /* the octave reads from the table */
} FvTable;

/* Noise-space point of cell (a, b): one grid cell is the difference step. */
float2 fv_point(int a, int b, float baseFreq, float2 drift) {
    return (float2)((float)a, (float)b) * baseFreq + drift;
}

/* Hashes the lattice points under the taps of this work-group's cells (the
   group's cells and a ring of one cell) at octave scale m. Every work-item
   of the group calls it; the caller waits at a barrier before reading. */
FvTable fv_fillTable(__local float* table, float m, float baseFreq, float2 drift) {
    int x0 = (int)(get_global_id(0) - get_local_id(0));
    int y0 = (int)(get_global_id(1) - get_local_id(1));
    /* Rounding is monotonic, so the corner cells bound every tap's lattice point. */
    float2 lo = floor(m * fv_point(x0 - 1, y0 - 1, baseFreq, drift));
    float2 hi = floor(m * fv_point(x0 + (int)get_local_size(0), y0 + (int)get_local_size(1), baseFreq, drift));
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
float fv_octave(float2 p, __local const float* table, FvTable t) {
    if (!t.used) return fv_smoothNoise(p);
    float2 pf = floor(p);
    int i = (int)(pf.y - t.origin.y) * t.cols + (int)(pf.x - t.origin.x);
    return fv_blendCorners(p, pf, table[i], table[i + 1], table[i + t.cols], table[i + t.cols + 1]);
}

float fv_fbm(float2 p, __local const float* tables, const FvTable* t) {
    return 0.5f * fv_octave(p, tables, t[0]) +
           0.25f * fv_octave(2.0f * p, tables + FV_TABLE_SIDE * FV_TABLE_SIDE, t[1]) +
           0.125f * fv_octave(4.0f * p, tables + 2 * FV_TABLE_SIDE * FV_TABLE_SIDE, t[2]);
}

/* Every cell reads the noise at its four neighbours, so each noise point is
   read by up to four cells: a work-group evaluates the points of its cells and
   their one-cell ring once, into a table, when the ring fits. */
#define FV_POINTS_MAX 256

__kernel void zarnet_turbulence(__global float2* vel, float turb_strength, float turb_size,
                                float turb_speed, float time) {
    __local float tables[3 * FV_TABLE_SIDE * FV_TABLE_SIDE];
    __local float points[FV_POINTS_MAX];
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (turb_strength < 0.001f) return;

    float ts = fmax(turb_size, 0.1f);
    float baseFreq = 0.2f / ts;
    float spd = 0.3f + turb_speed * turb_speed * 4.0f;
    float tt = fmod(time * spd, 1000.0f);
    float2 drift = (float2)(tt * 1.7f, tt * 1.3f);

    /* Work-items beyond the grid help fill the tables and write nothing. */
    FvTable t[3];
    t[0] = fv_fillTable(tables, 1.0f, baseFreq, drift);
    t[1] = fv_fillTable(tables + FV_TABLE_SIDE * FV_TABLE_SIDE, 2.0f, baseFreq, drift);
    t[2] = fv_fillTable(tables + 2 * FV_TABLE_SIDE * FV_TABLE_SIDE, 4.0f, baseFreq, drift);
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
        points[e] = fv_fbm(fv_point(x0 + e % ringCols, y0 + e / ringCols, baseFreq, drift), tables, t);
    }
    barrier(CLK_LOCAL_MEM_FENCE);
    if (x >= N_GRID || y >= N_GRID) return;

    float nR, nL, nU, nD;
    if (shared) {
        int c = ((int)get_local_id(1) + 1) * ringCols + (int)get_local_id(0) + 1;
        nR = points[c + 1];
        nL = points[c - 1];
        nU = points[c - ringCols];
        nD = points[c + ringCols];
    } else {
        nR = fv_fbm(fv_point(x + 1, y, baseFreq, drift), tables, t);
        nL = fv_fbm(fv_point(x - 1, y, baseFreq, drift), tables, t);
        nU = fv_fbm(fv_point(x, y - 1, baseFreq, drift), tables, t);
        nD = fv_fbm(fv_point(x, y + 1, baseFreq, drift), tables, t);
    }

    /* The noise gradient turned a quarter: a divergence-free push. */
    float2 curlForce = (float2)((nD - nU) * 0.5f, -(nR - nL) * 0.5f);

    int idx = IDX(x, y);
    float2 v = vel[idx] + curlForce * (turb_strength * 25.0f * GRID_SCALE * PHYS_COMP);
    vel[idx] = clamp(v, -3000.0f, 3000.0f);
}
