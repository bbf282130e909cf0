
/* ---- Shading and output ---- */

/* The fixed light the dye surface is shaded with. The light comes from
   (LIGHT_X, LIGHT_Y, LIGHT_Z), the viewer looks down +z. */
#define LIGHT_X 0.426f
#define LIGHT_Y -0.640f
#define LIGHT_Z 0.640f
/* Ambient: the diffuse light of the steepest slope; gentle slopes get all of it. */
#define DIFFUSE_FLOOR 0.55f
/* How much a luminance difference tilts the surface, against density's 1. */
#define LUMINANCE_SLOPE 0.4f
/* Height of the normal the highlights use: larger is a flatter surface. */
#define HIGHLIGHT_RELIEF 1.5f
/* Specular lobe (its exponent, 12, is specularPower's): strength and the
   density that saturates it. */
#define SPECULAR_STRENGTH 0.9f
#define SPECULAR_DENSITY 0.05f
/* Rim light at grazing normals: strength and density scale. */
#define RIM_STRENGTH 0.5f
#define RIM_DENSITY 0.2f
/* Most the highlights together add to a channel. */
#define HIGHLIGHT_MAX 1.3f

/* Output-pixel position to a coordinate on a grid of n cells: the frame fills
   the central COMP_CELLS square of the simulation grid. */
INLINE float pixelToGrid(float q, int extent, int n) {
    return (COMP_FRAC_START + q / extent * COMP_FRAC_RANGE) * n;
}

INLINE float luminance709(float3 c) {
    return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z;
}

/* Gamma of the channels of two pixels, 1.055 c^(1/2.4) - 0.055 with the
   power as 2^(0.416667 log2 c), log2 and 2^ spelt out in + and *, all eight
   lanes at once: the library's forms cost a sixth of a smoky frame's
   shading. c = m 2^k with m in [sqrt(1/2), sqrt(2)); log2 m = s P(s^2),
   s = (m - 1) / (m + 1), |s| <= 0.1716, P of degree 3 (relative error
   7e-10, the exponent folded in); y = n + f with n the nearest integer,
   1.055 2^f of degree 6 on [-1/2, 1/2] (relative error 2e-9), 2^n added to
   its exponent bits. Over [0, 1] it lands within 1.5e-7 of the encoding in
   double (tests/kernels/gamma_kernel_test.cpp), as the library's forms do.
   0 and denormals need no care: k is about -127 there, 2^y stays normal,
   and every c below 0.00084 encodes as 0. */
INLINE float8 gammaEncode8(float8 c) {
    /* Reassociation would fold the rounding below away. */
    #pragma clang fp reassociate(off)
    float8 x = clamp(c, 0.0f, 1.0f);
    int8 bits = as_int8(x);
    /* 0x3f3504f3 is sqrt(1/2): k is the exponent that brings m into range. */
    int8 k = (bits - 0x3f3504f3) >> 23;
    float8 m = as_float8(bits - (k << 23));
    float8 s = (m - 1.0f) / (m + 1.0f);
    float8 z = s * s;
    float8 logPart = s * ((0.400749840f * z + 1.20224683f) + (z * z) * (0.179890102f * z + 0.240297852f));
    float8 y = 0.416667f * convert_float8(k) + logPart;
    /* y + 1.5 2^23 rounds y to an integer n in its low bits (rint takes
       a dozen instructions here). */
    float8 t = y + 12582912.0f;
    float8 f = y - (t - 12582912.0f);
    /* 1.055 2^f, its last step one rounding of a sum to 1.055 whose
       constant's own rounding (5.3e-8) rides in the small term. */
    float8 f2 = f * f;
    float8 r = (0.253438925f * f + 0.731270302f) +
               f2 * ((0.0101475057f * f + 0.0585559686f) + f2 * (0.000161898771f * f + 0.00141369281f));
    float8 q = 1.055f + (f * r + 5.30365143e-8f);
    /* t's bits are n plus a multiple of 2^23, so shifted they add n to q's exponent. */
    return fmax(as_float8(as_int8(q) + (as_int8(t) << 23)) - 0.055f, 0.0f);
}

/* ---- Two pixels' sub-samples at once ----
   A work-item shades two horizontally adjacent pixels, and their
   sub-samples (up to four each) run side by side in the lanes of
   eight-wide vectors, lanes 0-3 the left pixel's, 4-7 the right one's:
   PoCL vectorises no work-group loop over this body (its float4 dye is
   itself a vector), so the lanes are the vectorisation, and the samples'
   bicubic sums run as independent chains. Beyond the separable bicubic
   sums (sampleBicubic8), each lane keeps the arithmetic a sample had on its
   own (tests/gpu/reference_render.cl), down to the roundings the compiler
   gave it where a rounding moves a sample by more than the frames may
   differ. */

/* pixelToGrid's fraction of the composition, COMP_FRAC_START +
   q / extent * COMP_FRAC_RANGE, of four positions, with the rounding the
   compiler gives pixelToGrid's x, y pair: it pairs the two coordinates'
   arithmetic in a vector, and a vector division by a loop-invariant extent
   becomes a product with an estimated and once refined reciprocal. A
   position a unit in the last place off may land in the next cell (pixels
   and cells align at many exact positions), so the arithmetic is spelt the
   same way here: the (x, y) pairs of the four lanes side by side, divided
   by (width, height) pairs. The result keeps that order; a grid's
   coordinates are the fraction times its cells. */
INLINE float8 compositionFraction4(float4 qx, float4 qy, float8 extent) {
    float8 q = (float8)(qx.s0, qy.s0, qx.s1, qy.s1, qx.s2, qy.s2, qx.s3, qy.s3);
    return COMP_FRAC_START + q / extent * COMP_FRAC_RANGE;
}


/* floor of positions within +-2^31, as every position here is: the
   truncation, one less where it rounded a negative up (-0 floors to +0).
   PoCL's floor, made for the whole float range, cost about a millisecond
   and a half of a smoky frame's shading more. */
INLINE float8 floorNear8(float8 p) {
    float8 t = convert_float8(convert_int8(p));
    return select(t, t - 1.0f, p < t);
}

/* Bounded before the floor, so that floorNear8 sees only cells' range. */
INLINE int8 floorToCell8(float8 p, int n) {
    return convert_int8(floorNear8(clamp(p, -1.0f, (float)n)));
}

/* Cells clamped into 0 .. n - 1. The bounds are vectors, here and in the
   neighbour reads' min and max: with scalar bounds on integer vectors
   Oclgrind, which checks these kernels' memory accesses, reported reads
   outside the buffers; the vector forms are the same function. */
INLINE int8 clampCell8(int8 v, int n) {
    return min(max(v, (int8)(0)), (int8)(n - 1));
}

/* clampCell8(floorToCell8(p, n), n) of positions within int's range: a
   negative position's truncation clamps to 0 as its floor does, a positive
   one's truncation is its floor. Cheaper than floor's general form. */
INLINE int8 cellOf8(float8 p, int n) {
    return clampCell8(convert_int8(p), n);
}

/* all() and any() of an eight-lane mask as a branch-free reduction: the
   built-ins' compiled forms test the lanes one by one. */
INLINE bool allLanes(int8 m) {
    int4 h = m.lo & m.hi;
    int2 q = h.lo & h.hi;
    return (q.x & q.y) < 0;
}

INLINE bool anyLane(int8 m) {
    int4 h = m.lo | m.hi;
    int2 q = h.lo | h.hi;
    return (q.x | q.y) < 0;
}

/* The least and the largest of eight lanes. */
INLINE int2 laneRange(int8 v) {
    int4 lo = min(v.lo, v.hi), hi = max(v.lo, v.hi);
    return (int2)(min(min(lo.s0, lo.s1), min(lo.s2, lo.s3)), max(max(hi.s0, hi.s1), max(hi.s2, hi.s3)));
}

/* Catmull-Rom cubic (Keys, a = -0.5). */
INLINE float8 catmullRomWeight8(float8 u) {
    float8 t = fabs(u);
    float8 nearW = (1.5f * t - 2.5f) * t * t + 1.0f;
    float8 farW = ((-0.5f * t + 2.5f) * t - 4.0f) * t + 2.0f;
    return select(select((float8)(0.0f), farW, t < 2.0f), nearW, t < 1.0f);
}

/* hermiteStep lane by lane. */
INLINE float8 hermiteStep8(float e0, float e1, float8 v) {
    float8 t = clamp((v - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

INLINE float8 luminance709v(float8 r, float8 g, float8 b) {
    return 0.2126f * r + 0.7152f * g + 0.0722f * b;
}

/* The specular lobe's power of NdotH by multiplication (x^12 = x^8 x^4). */
INLINE float8 specularPower8(float8 x) {
    float8 x2 = x * x;
    float8 x4 = x2 * x2;
    return x4 * x4 * x4;
}

/* Alpha curve of the blend modes: 2 Screen, 3 Normal, anything else Add. */
INLINE float8 blendAlpha8(int blendMode, float8 w) {
    float8 a;
    if (blendMode == 2) a = 1.0f - exp(-1.5f * w);
    else if (blendMode == 3) a = clamp(0.8f * w, 0.0f, 1.0f);
    else a = clamp(0.5f * w, 0.0f, 1.5f);
    return clamp(a, 0.0f, 1.0f);
}

/* Eight samples' channels, one vector per channel, a lane per sample. */
typedef struct {
    float8 r, g, b, a;
} Channels8;

/* One float4 per lane, turned into a vector per channel. */
INLINE Channels8 channelsOf(float4 s0, float4 s1, float4 s2, float4 s3, float4 s4, float4 s5, float4 s6,
                            float4 s7) {
    Channels8 c;
    c.r = (float8)(s0.x, s1.x, s2.x, s3.x, s4.x, s5.x, s6.x, s7.x);
    c.g = (float8)(s0.y, s1.y, s2.y, s3.y, s4.y, s5.y, s6.y, s7.y);
    c.b = (float8)(s0.z, s1.z, s2.z, s3.z, s4.z, s5.z, s6.z, s7.z);
    c.a = (float8)(s0.w, s1.w, s2.w, s3.w, s4.w, s5.w, s6.w, s7.w);
    return c;
}

/* A lane-wise expression for each of the eight lanes, as arguments. */
#define LANES8(f) f(s0), f(s1), f(s2), f(s3), f(s4), f(s5), f(s6), f(s7)

INLINE Channels8 gatherChannels(__global const float4* grid, int8 i) {
#define GATHER_AT(k) grid[i.k]
    return channelsOf(LANES8(GATHER_AT));
#undef GATHER_AT
}

/* baseClampedTaps of eight positions. */
typedef struct {
    int8 i00, i10, i01, i11;
    float8 w00, w10, w01, w11;
} BilinearTaps8;

INLINE BilinearTaps8 baseClampedTaps8(float8 px, float8 py, int n) {
    float8 fpx = floorNear8(px), fpy = floorNear8(py);
    int8 x0 = clampCell8(convert_int8(clamp(fpx, -1.0f, (float)n)), n);
    int8 y0 = clampCell8(convert_int8(clamp(fpy, -1.0f, (float)n)), n);
    int8 x1 = clampCell8(x0 + 1, n), y1 = clampCell8(y0 + 1, n);
    float8 fx = px - fpx, fy = py - fpy;
    BilinearTaps8 t;
    t.i00 = y0 * n + x0;
    t.i10 = y0 * n + x1;
    t.i01 = y1 * n + x0;
    t.i11 = y1 * n + x1;
    t.w00 = (1.0f - fx) * (1.0f - fy);
    t.w10 = fx * (1.0f - fy);
    t.w01 = (1.0f - fx) * fy;
    t.w11 = fx * fy;
    return t;
}

/* True when all eight positions share their bilinear taps: on the
   simulation grid a work-item's samples mostly do, and their four cells
   are read once. */
INLINE bool sharedTaps(BilinearTaps8 t) {
    return allLanes(t.i00 == (int8)(t.i00.s0));
}

/* BILERP of a float buffer at eight positions. */
INLINE float8 bilerpFloat8(__global const float* buf, BilinearTaps8 t) {
    if (sharedTaps(t)) {
        return (float8)(buf[t.i00.s0]) * t.w00 + (float8)(buf[t.i10.s0]) * t.w10 +
               (float8)(buf[t.i01.s0]) * t.w01 + (float8)(buf[t.i11.s0]) * t.w11;
    }
#define TAP00(k) buf[t.i00.k]
#define TAP10(k) buf[t.i10.k]
#define TAP01(k) buf[t.i01.k]
#define TAP11(k) buf[t.i11.k]
    float8 v00 = (float8)(LANES8(TAP00)), v10 = (float8)(LANES8(TAP10));
    float8 v01 = (float8)(LANES8(TAP01)), v11 = (float8)(LANES8(TAP11));
#undef TAP00
#undef TAP10
#undef TAP01
#undef TAP11
    return v00 * t.w00 + v10 * t.w10 + v01 * t.w01 + v11 * t.w11;
}

/* BILERP of a float4 buffer at lane k's position. */
#define BILERP_LANE(buf, t, k) \
    ((buf)[(t).i00.k] * (t).w00.k + (buf)[(t).i10.k] * (t).w10.k + (buf)[(t).i01.k] * (t).w01.k + \
     (buf)[(t).i11.k] * (t).w11.k)

INLINE Channels8 bilerpChannels(__global const float4* buf, BilinearTaps8 t) {
    if (sharedTaps(t)) {
        float4 v00 = buf[t.i00.s0], v10 = buf[t.i10.s0], v01 = buf[t.i01.s0], v11 = buf[t.i11.s0];
        Channels8 c;
        c.r = v00.x * t.w00 + v10.x * t.w10 + v01.x * t.w01 + v11.x * t.w11;
        c.g = v00.y * t.w00 + v10.y * t.w10 + v01.y * t.w01 + v11.y * t.w11;
        c.b = v00.z * t.w00 + v10.z * t.w10 + v01.z * t.w01 + v11.z * t.w11;
        c.a = v00.w * t.w00 + v10.w * t.w10 + v01.w * t.w01 + v11.w * t.w11;
        return c;
    }
#define LANE_BILERP(k) BILERP_LANE(buf, t, k)
    return channelsOf(LANES8(LANE_BILERP));
#undef LANE_BILERP
}

/* A sub-sample whose summed colour density is below this is skipped. */
#define SHADE_DENSITY_MIN 0.05f
/* How near the threshold a separable sample's density (below) may land
   before the sample is taken tap by tap: the two forms round apart by a few
   units in the last place of the taps' magnitude, and a sample on the other
   side of the threshold is skipped or kept, a far larger change than the
   rounding's. This holds them alike for taps up to about 10. */
#define SEPARABLE_DENSITY_MARGIN 1e-4f

/* Catmull-Rom weights of the four taps of a cubic at distances u[i] from
   them, u[0] in [1, 2], u[1] in [0, 1), u[2] in [-1, 0], u[3] in [-2, -1]:
   catmullRomWeight8's values, each by the one piece its tap can be on (the
   two pieces meet at 1 and at 2, where both are zero). */
INLINE float8 nearWeight8(float8 t) {
    return (1.5f * t - 2.5f) * t * t + 1.0f;
}

INLINE float8 farWeight8(float8 t) {
    return ((-0.5f * t + 2.5f) * t - 4.0f) * t + 2.0f;
}

/* Bicubic dye samples at eight positions; taps are centred half a cell from
   the bilinear form. */
INLINE Channels8 sampleBicubic8(__global const float4* grid, int n, float8 fx, float8 fy, float8 fade) {
#pragma clang fp reassociate(off)
    /* Four sub-samples of each pixel on a 2 x 2 pattern (or one, repeated):
       lanes 0, 1, 4 and 5 hold the four columns, 2, 3, 6 and 7 repeat them
       one row down, and lanes 0 and 2 hold the two rows. */
    if (allLanes((fx == fx.s01014545) & (fy == fy.s00220022))) {
        /* The four columns in lanes 0-3, the two rows in 4-5 (and again in
           6-7). Their cells by truncation, which is the floor from cell 1
           up, where the block is taken; below it, where the two differ, the
           block is not taken either way. The clamp keeps the conversion in
           range. */
        float8 h = (float8)(fx.s0145, fy.s0202) - 0.5f;
        int8 b = convert_int8(clamp(h, 0.0f, (float)n));
        int x0 = min(min(b.s0, b.s1), min(b.s2, b.s3)), x1 = max(max(b.s0, b.s1), max(b.s2, b.s3));
        int y0 = min(b.s4, b.s5), y1 = max(b.s4, b.s5);
        if (x1 - x0 <= 1 && y1 - y0 <= 1 && x0 >= 1 && x1 <= n - 3 && y0 >= 1 && y1 <= n - 3) {
            float8 ih = convert_float8(b);
            /* The samples' 4 x 4 blocks lie within one 5 x 5 block, and the
               sum is separable: each row of the block is summed across with
               the four columns' weights, the rows then down with the two
               rows' weights, a column's or a row's weight zero outside its
               own four taps. A tap is read once, as a float4 repeated for
               the four columns, and each weight is worked out once. The sums
               round otherwise than a sample's tap by tap: within a few units
               in the last place of its taps' magnitude. The distances are
               those of the tap-by-tap form below, columns' and rows'. */
            float8 u[4];
#pragma unroll
            for (int i = 0; i < 4; ++i) {
                /* Columns (h - k) - ih, rows h - (ih + k): the offset joins
                   the one or the other, and adding zero is exact. */
                float k = (float)(i - 1);
                u[i] = (h - (float8)((float4)(k), (float4)(0.0f))) - (ih + (float8)((float4)(0.0f), (float4)(k)));
            }
            float8 w[4] = {farWeight8(u[0]), nearWeight8(u[1]), nearWeight8(-u[2]), farWeight8(-u[3])};
            int8 shift = b != (int8)((int4)(x0), (int4)(y0));
            /* Per column its weights four times over, against a tap's four
               channels; per row its two weights. */
            float16 ux[5];
            float2 uy[5];
            float8 v = select(w[0], (float8)(0.0f), shift);
            ux[0] = v.s0000111122223333;
            uy[0] = v.s45;
#pragma unroll
            for (int i = 1; i < 4; ++i) {
                v = select(w[i], w[i - 1], shift);
                ux[i] = v.s0000111122223333;
                uy[i] = v.s45;
            }
            v = select((float8)(0.0f), w[3], shift);
            ux[4] = v.s0000111122223333;
            uy[4] = v.s45;
            __global const float4* row = grid + (y0 - 1) * n + (x0 - 1);
            /* Per column its (r, g, b, a) sums, the upper row's and the lower's. */
            float16 upper = (float16)(0.0f), lower = (float16)(0.0f);
#pragma unroll
            for (int j = 0; j < 5; ++j, row += n) {
                float16 across = (float16)(0.0f);
#pragma unroll
                for (int i = 0; i < 5; ++i) {
                    float4 t = row[i];
                    across += (float16)(t, t, t, t) * ux[i];
                }
                upper += across * uy[j].s0;
                lower += across * uy[j].s1;
            }
            upper = fmax(upper, 0.0f);
            lower = fmax(lower, 0.0f);
            Channels8 c;
            c.r = (float8)(upper.s0, upper.s4, lower.s0, lower.s4, upper.s8, upper.sc, lower.s8, lower.sc);
            c.g = (float8)(upper.s1, upper.s5, lower.s1, lower.s5, upper.s9, upper.sd, lower.s9, lower.sd);
            c.b = (float8)(upper.s2, upper.s6, lower.s2, lower.s6, upper.sa, upper.se, lower.sa, lower.se);
            c.a = (float8)(upper.s3, upper.s7, lower.s3, lower.s7, upper.sb, upper.sf, lower.sb, lower.sf);
            /* The density the shading will test, faded as it fades it. */
            float8 density = clamp(c.r * fade + c.g * fade + c.b * fade, 0.0f, 10.0f);
            if (!anyLane(fabs(density - SHADE_DENSITY_MIN) < SEPARABLE_DENSITY_MARGIN)) return c;
        }
    }
    float8 hx = fx - 0.5f, hy = fy - 0.5f;
    float8 ix = floorNear8(hx), iy = floorNear8(hy);
    int8 bx = floorToCell8(hx, n), by = floorToCell8(hy, n);
    /* Each tap's distance as the compiler reassociated the one-sample
       form's (tx - i): the tap's offset joins the position before the cell
       is taken off, which rounds where a binade begins; reassociation is
       off here so that it stays so. Each sample's sum is taken row by row,
       tap by tap. */
    float8 wx[4], wy[4];
#pragma unroll
    for (int i = 0; i < 4; ++i) {
        wx[i] = catmullRomWeight8((hx - (float)(i - 1)) - ix);
        wy[i] = catmullRomWeight8(hy - (iy + (float)(i - 1)));
    }
    int2 rx = laneRange(bx), ry = laneRange(by);
    int x0 = rx.x, x1 = rx.y, y0 = ry.x, y1 = ry.y;
    if (x1 - x0 <= 1 && y1 - y0 <= 1 && x0 >= 1 && x1 <= n - 3 && y0 >= 1 && y1 <= n - 3) {
        /* The eight samples' 4 x 4 blocks lie within one 5 x 5 block: each
           tap is read once and weighs all lanes at once, a lane's weight
           zero on the row and column outside its own block. A lane adds
           the products of its own taps in its own order, and the zeros
           leave its sums as they were. */
        int8 shiftX = bx != x0, shiftY = by != y0;
        float8 ux[5], uy[5];
        ux[0] = select(wx[0], (float8)(0.0f), shiftX);
        uy[0] = select(wy[0], (float8)(0.0f), shiftY);
#pragma unroll
        for (int i = 1; i < 4; ++i) {
            ux[i] = select(wx[i], wx[i - 1], shiftX);
            uy[i] = select(wy[i], wy[i - 1], shiftY);
        }
        ux[4] = select((float8)(0.0f), wx[3], shiftX);
        uy[4] = select((float8)(0.0f), wy[3], shiftY);
        __global const float4* p = grid + (y0 - 1) * n + (x0 - 1);
        Channels8 c;
        c.r = c.g = c.b = c.a = (float8)(0.0f);
#pragma unroll
        for (int j = 0; j < 5; ++j) {
#pragma unroll
            for (int i = 0; i < 5; ++i) {
                float8 w = ux[i] * uy[j];
                float4 t = p[j * n + i];
                c.r += t.x * w;
                c.g += t.y * w;
                c.b += t.z * w;
                c.a += t.w * w;
            }
        }
        c.r = fmax(c.r, 0.0f);
        c.g = fmax(c.g, 0.0f);
        c.b = fmax(c.b, 0.0f);
        c.a = fmax(c.a, 0.0f);
        return c;
    }
    float4 d0 = 0.0f, d1 = 0.0f, d2 = 0.0f, d3 = 0.0f, d4 = 0.0f, d5 = 0.0f, d6 = 0.0f, d7 = 0.0f;
    if (allLanes((bx >= 1) & (bx <= n - 3) & (by >= 1) & (by <= n - 3))) {
        /* Away from the edges the 4 x 4 taps are a block: one address per
           sample, the taps at fixed offsets from it. */
        int8 at = (by - 1) * n + (bx - 1);
        __global const float4 *p0 = grid + at.s0, *p1 = grid + at.s1, *p2 = grid + at.s2, *p3 = grid + at.s3;
        __global const float4 *p4 = grid + at.s4, *p5 = grid + at.s5, *p6 = grid + at.s6, *p7 = grid + at.s7;
#pragma unroll
        for (int j = 0; j < 4; ++j) {
#pragma unroll
            for (int i = 0; i < 4; ++i) {
                float8 w = wx[i] * wy[j];
                int k = j * n + i;
                d0 += p0[k] * w.s0;
                d1 += p1[k] * w.s1;
                d2 += p2[k] * w.s2;
                d3 += p3[k] * w.s3;
                d4 += p4[k] * w.s4;
                d5 += p5[k] * w.s5;
                d6 += p6[k] * w.s6;
                d7 += p7[k] * w.s7;
            }
        }
    } else {
        int8 col[4];
#pragma unroll
        for (int i = 0; i < 4; ++i) col[i] = clampCell8(bx + (i - 1), n);
#pragma unroll
        for (int j = 0; j < 4; ++j) {
            int8 row = clampCell8(by + (j - 1), n) * n;
#pragma unroll
            for (int i = 0; i < 4; ++i) {
                int8 at = row + col[i];
                float8 w = wx[i] * wy[j];
                d0 += grid[at.s0] * w.s0;
                d1 += grid[at.s1] * w.s1;
                d2 += grid[at.s2] * w.s2;
                d3 += grid[at.s3] * w.s3;
                d4 += grid[at.s4] * w.s4;
                d5 += grid[at.s5] * w.s5;
                d6 += grid[at.s6] * w.s6;
                d7 += grid[at.s7] * w.s7;
            }
        }
    }
    return channelsOf(fmax(d0, 0.0f), fmax(d1, 0.0f), fmax(d2, 0.0f), fmax(d3, 0.0f), fmax(d4, 0.0f),
                      fmax(d5, 0.0f), fmax(d6, 0.0f), fmax(d7, 0.0f));
}

/* A neighbour cell's luminance and alpha at eight lanes. */
typedef struct {
    float8 lum, a;
} Slope8;

/* The four neighbours of each lane's cell, as the surface slope reads them. */
typedef struct {
    Slope8 left, right, top, bottom;
} Neighbours8;

/* The surface slope along x and y at eight lanes. */
typedef struct {
    float8 dx, dy;
} SurfaceSlope8;

INLINE Slope8 slopeOf(Channels8 c) {
    Slope8 v;
    v.lum = luminance709v(c.r, c.g, c.b);
    v.a = c.a;
    return v;
}

/* Two cells (r, g, b, a) side by side, each with its luminance in its first
   lane and its alpha in its last: the luminance rounds as luminance709's
   (green's product rounded, red's and blue's fused in), and the alpha lane
   takes only zero-weighted terms, which leave it as it was. */
INLINE float8 lumAlphaOf(float8 v) {
    float8 m = v.s11135557 * (float8)(0.7152f, 0.0f, 0.0f, 1.0f, 0.7152f, 0.0f, 0.0f, 1.0f);
    m = fma(v, (float8)(0.2126f, 0.0f, 0.0f, 0.0f, 0.2126f, 0.0f, 0.0f, 0.0f), m);
    return fma(v.s22226666, (float8)(0.0722f, 0.0f, 0.0f, 0.0f, 0.0722f, 0.0f, 0.0f, 0.0f), m);
}

/* From density or luminance, whichever is steeper per axis. */
INLINE SurfaceSlope8 slopeFrom(Neighbours8 nb) {
    float8 ax = (nb.right.a - nb.left.a) * 0.5f, ay = (nb.top.a - nb.bottom.a) * 0.5f;
    float8 lx = (nb.right.lum - nb.left.lum) * LUMINANCE_SLOPE;
    float8 ly = (nb.top.lum - nb.bottom.lum) * LUMINANCE_SLOPE;
    SurfaceSlope8 s;
    s.dx = select(lx, ax, fabs(ax) > fabs(lx));
    s.dy = select(ly, ay, fabs(ay) > fabs(ly));
    return s;
}

/* Of four cells' values in lanes 0-3, a lane's: the second column where sx
   is set, the second row where sy is. */
INLINE float8 pickCell(float8 v, int8 sx, int8 sy) {
    return select(select((float8)(v.s0), (float8)(v.s1), sx), select((float8)(v.s2), (float8)(v.s3), sx), sy);
}

/* The surface slope at cells (gx, gy), its neighbours clamped to the grid.
   Where the lanes' cells lie within a 2 x 2 block away from the edges, the
   slope depends on the lane's cell alone: the twelve cells around the block
   are read once, as six pairs, the block's four slopes are taken side by
   side as slopeFrom takes them, and each lane picks its own. */
INLINE SurfaceSlope8 surfaceSlope(__global const float4* grid, int n, int8 gx, int8 gy) {
    /* Lane 0, the left pixel's first sub-sample, holds the least position
       on both axes; were its cell ever not the least, the block would only
       be missed. */
    int x0 = gx.s0, y0 = gy.s0;
    if (allLanes(as_uint8((gx - x0) | (gy - y0)) <= 1u) && x0 >= 1 && x0 <= n - 3 && y0 >= 1 && y0 <= n - 3) {
        __global const float* at = (__global const float*)(grid + y0 * n + x0);
        /* Pairs of cells: x0 - 1, x0 and x0 + 1, x0 + 2 of rows y0 and
           y0 + 1, and x0, x0 + 1 of the rows above and below. */
        float8 left0 = lumAlphaOf(vload8(0, at - 4)), right0 = lumAlphaOf(vload8(0, at + 4));
        float8 left1 = lumAlphaOf(vload8(0, at + 4 * n - 4)), right1 = lumAlphaOf(vload8(0, at + 4 * n + 4));
        float8 above = lumAlphaOf(vload8(0, at - 4 * n)), below = lumAlphaOf(vload8(0, at + 8 * n));
        float8 mid0 = (float8)(left0.hi, right0.lo), mid1 = (float8)(left1.hi, right1.lo);
        /* Right less left, top less bottom, of the block's cells by pairs:
           (x0, y0), (x0 + 1, y0) and (x0, y0 + 1), (x0 + 1, y0 + 1). */
        float8 dx0 = right0 - left0, dx1 = right1 - left1, dy0 = above - mid1, dy1 = mid0 - below;
        /* The four cells' x slopes in lanes 0-3, their y slopes in 4-7. */
        float8 l = (float8)(dx0.s04, dx1.s04, dy0.s04, dy1.s04) * LUMINANCE_SLOPE;
        float8 d = (float8)(dx0.s37, dx1.s37, dy0.s37, dy1.s37) * 0.5f;
        float8 cells = select(l, d, fabs(d) > fabs(l));
        int8 sx = gx != x0, sy = gy != y0;
        SurfaceSlope8 s;
        s.dx = pickCell(cells, sx, sy);
        s.dy = pickCell(cells.s45674567, sx, sy);
        return s;
    }
    Neighbours8 nb;
    nb.left = slopeOf(gatherChannels(grid, gy * n + max(gx - 1, (int8)(0))));
    nb.right = slopeOf(gatherChannels(grid, gy * n + min(gx + 1, (int8)(n - 1))));
    nb.top = slopeOf(gatherChannels(grid, max(gy - 1, (int8)(0)) * n + gx));
    nb.bottom = slopeOf(gatherChannels(grid, min(gy + 1, (int8)(n - 1)) * n + gx));
    return slopeFrom(nb);
}

/* Bilinear dye samples at eight positions. */
INLINE Channels8 sampleBilinear8(__global const float4* grid, int n, float8 fx, float8 fy) {
    return bilerpChannels(grid, baseClampedTaps8(fx, fy, n));
}

/* The sub-sample offsets of sub-samples s: a 2 x 2 pattern for four, a diagonal pair for two. */
INLINE float8 subSampleOffsetX(int8 s, int ssaaCount) {
    if (ssaaCount == 4) return select((float8)(-0.25f), (float8)(0.25f), (s & 1) != 0);
    if (ssaaCount == 2) return select((float8)(0.25f), (float8)(-0.25f), s == 0);
    return (float8)(0.0f);
}

INLINE float8 subSampleOffsetY(int8 s, int ssaaCount) {
    if (ssaaCount == 4) return select((float8)(-0.25f), (float8)(0.25f), (s & 2) != 0);
    if (ssaaCount == 2) return select((float8)(0.25f), (float8)(-0.25f), s == 0);
    return (float8)(0.0f);
}

/* acc plus four lanes in their order: a pixel's sums keep its samples' order. */
INLINE float sumInOrder(float acc, float4 v) {
    return acc + v.s0 + v.s1 + v.s2 + v.s3;
}

/* Lanes set in a mask. */
INLINE int countOf(int4 m) {
    return (m.s0 & 1) + (m.s1 & 1) + (m.s2 & 1) + (m.s3 & 1);
}

/* Dye inside an obstacle fades out; in one-way mode the source emits inside it. */
INLINE bool fadesInCollider(int hasCollider, int oneWayMode) {
    return hasCollider && !oneWayMode;
}

/* A pixel's fade; 1 where its work-group found no collider cell within
   reach (groupFades 0, colliderClearOfGroup). */
INLINE float colliderFade(__global const float* collider, int groupFades, int px, int py, int outW, int outH) {
    if (!groupFades) return 1.0f;
    BilinearTaps ct = baseClampedTaps(pixelToGrid(px + 0.5f, outW, N_GRID),
                                      pixelToGrid(py + 0.5f, outH, N_GRID), N_GRID);
    return 1.0f - clamp(1.2f * BILERP(collider, ct), 0.0f, 1.0f);
}

/* A pixel's alpha and tone-mapped colour from its sums; false when the
   pixel stays as it is. Skipped sub-samples count as transparent. */
INLINE bool finishPixel(float r_acc, float g_acc, float b_acc, float a_acc, int validCount, int ssaaCount,
                        float4* out) {
    if (validCount == 0) return false;
    float a = a_acc / ssaaCount;
    if (a < 0.001f) return false;
    float3 rgb = (float3)(r_acc, g_acc, b_acc) / a_acc;
    /* Extended Reinhard on luminance, white point 4; keeps the hue. */
    float lum = luminance709(rgb);
    if (lum > 0.0001f) {
        float lumNew = lum * (1.0f + lum / 16.0f) / (1.0f + lum);
        rgb *= lumNew / lum;
    }
    *out = (float4)(a, rgb);
    return true;
}

/* Adds premultiplied (alpha, red, green, blue) into pixels' existing values,
   their channels as one vector of width W: addPixel for one pixel,
   addPixelPair for both of a work-item's, side by side in memory, with one
   load and one store of their eight channels. The integer clamp takes
   vector bounds, as clampCell8 does: with scalar ones Oclgrind gave the
   upper half of an eight-wide clamp garbage (the second pixel dropped at
   random); the two forms are the same function. */
#define DEFINE_ADD_PIXELS(name, W)                                                                          \
    INLINE void name(__global uchar* output, int px, int py, int outRowBytes, int bpp, float##W v) {        \
        if (bpp == 4) {                                                                                     \
            __global uchar* o = output + py * outRowBytes + px * 4;                                         \
            vstore##W(convert_uchar##W(clamp(convert_int##W(vload##W(0, o)) + convert_int##W(v * 255.0f),    \
                                             (int##W)(0), (int##W)(255))),                                  \
                      0, o);                                                                                \
        } else if (bpp == 8) {                                                                              \
            __global ushort* o = (__global ushort*)output + py * (outRowBytes / 2) + px * 4;                \
            vstore##W(convert_ushort##W(clamp(convert_float##W(vload##W(0, o)) + v * 32768.0f, 0.0f,        \
                                              32768.0f)),                                                   \
                      0, o);                                                                                \
        } else if (bpp == 16) {                                                                             \
            __global float* o = (__global float*)output + py * (outRowBytes / 4) + px * 4;                  \
            vstore##W(vload##W(0, o) + v, 0, o);                                                            \
        }                                                                                                   \
    }

DEFINE_ADD_PIXELS(addPixel, 4)
DEFINE_ADD_PIXELS(addPixelPair, 8)
#undef DEFINE_ADD_PIXELS

/* Most a bicubic sample can reach against its largest tap: the Catmull-Rom
   weights' absolute values sum to at most 1.25 per axis. Bilinear weights
   sum to 1. */
#define BICUBIC_REACH 1.5625f
/* True when a sample of this work-group's pixels may reach the density the
   shading needs. A sample gathers only the dye cells looked at here (bicubic
   taps reach from one below to two above the cell, rounded outwards), so no
   channel of it exceeds BICUBIC_REACH times that channel's largest magnitude
   here; where even that sums below SHADE_DENSITY_MIN every sub-sample is
   skipped and the pixel is left as it is. In a late frame faint dye has
   drifted far beyond the visible smoke; the groups over it cost this look
   only. One work-item looks, the group shares the answer; the group's
   pixels are twice its work-items across. */
bool densityUnderGroup(__global const float4* grid, int readN, int outW, int outH) {
    int px0 = 2 * (int)(get_global_id(0) - get_local_id(0));
    int py0 = (int)(get_global_id(1) - get_local_id(1));
    float lastX = (float)(px0 + 2 * (int)get_local_size(0));
    float lastY = (float)(py0 + (int)get_local_size(1));
    int x0 = clamp(floorToCell(pixelToGrid((float)px0, outW, readN) - 0.5f, readN) - 2, 0, readN - 1);
    int x1 = clamp(floorToCell(pixelToGrid(lastX, outW, readN), readN) + 3, 0, readN - 1);
    int y0 = clamp(floorToCell(pixelToGrid((float)py0, outH, readN) - 0.5f, readN) - 2, 0, readN - 1);
    int y1 = clamp(floorToCell(pixelToGrid(lastY, outH, readN), readN) + 3, 0, readN - 1);
    /* With a margin for the rounding of the sample's own sums. */
    const float needed = 0.99f * SHADE_DENSITY_MIN / BICUBIC_REACH;
    float4 most = (float4)(0.0f);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) most = fmax(most, fabs(grid[y * readN + x]));
        if (most.x + most.y + most.z >= needed) return true;
    }
    return false;
}

/* True when every collider cell the bilinear taps of this work-group's
   pixels can reach is empty, so that each of their fades is
   1 - clamp(1.2 * 0) = 1 exactly. The reach runs from half a pixel before
   the group's first pixel centre to half a pixel past its last, far more
   than a position's rounding, on the simulation grid with baseClampedTaps'
   clamping (the base cell into the grid, its neighbour one further). The
   cells' bits are gathered rather than compared as floats: -0 counts as
   empty, anything else, NaN too, leaves the group to the per-pixel fades. */
bool colliderClearOfGroup(__global const float* collider, int outW, int outH) {
    int px0 = 2 * (int)(get_global_id(0) - get_local_id(0));
    int py0 = (int)(get_global_id(1) - get_local_id(1));
    float lastX = (float)(px0 + 2 * (int)get_local_size(0));
    float lastY = (float)(py0 + (int)get_local_size(1));
    int x0 = clamp(floorToCell(pixelToGrid((float)px0, outW, N_GRID), N_GRID), 0, N_GRID - 1);
    int x1 = clamp(floorToCell(pixelToGrid(lastX, outW, N_GRID), N_GRID) + 1, 0, N_GRID - 1);
    int y0 = clamp(floorToCell(pixelToGrid((float)py0, outH, N_GRID), N_GRID), 0, N_GRID - 1);
    int y1 = clamp(floorToCell(pixelToGrid(lastY, outH, N_GRID), N_GRID) + 1, 0, N_GRID - 1);
    uint bits = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) bits |= as_uint(collider[y * N_GRID + x]) & 0x7fffffffu;
    return bits == 0;
}

__kernel void zarnet_render(__global const float4* dye, __global uchar* output,
                            int outW, int outH, int outRowBytes, int bpp,
                            float opacity, int quality, float brightness, float bloomIntensity,
                            __global const float4* dyeHi, int dyeN,
                            __global const float* collider, int hasCollider, int blendMode,
                            __global const float4* bloomBuf, __global const float* ageHi,
                            float cellLife, int oneWayMode, int ssaaCount, int renderBicubic,
                            float saturation, float exposure) {
    __local int groupMayShade, groupFades;
    /* The left of the work-item's two pixels. */
    int px = 2 * (int)get_global_id(0);
    int py = get_global_id(1);
    bool fine = dyeN > N_GRID;
    __global const float4* grid = fine ? dyeHi : dye;
    int readN = fine ? dyeN : N_GRID;
    if (get_local_id(0) == 0 && get_local_id(1) == 0) {
        groupMayShade = densityUnderGroup(grid, readN, outW, outH);
        groupFades = groupMayShade && fadesInCollider(hasCollider, oneWayMode) &&
                     !colliderClearOfGroup(collider, outW, outH);
    }
    barrier(CLK_LOCAL_MEM_FENCE);
    if (!groupMayShade) return;
    if (px >= outW || py >= outH) return;

    /* A pixel deep inside an obstacle stays as it is. The two fades stay
       two calls, the second behind its own test: in one block the compiler
       shares the row's position between them and divides the column's
       alone, which rounds otherwise than before. */
    float fadeA = colliderFade(collider, groupFades, px, py, outW, outH);
    bool liveB = px + 1 < outW;
    float fadeB = liveB ? colliderFade(collider, groupFades, px + 1, py, outW, outH) : 0.0f;
    bool liveA = fadeA >= 0.01f;
    liveB = liveB && fadeB >= 0.01f;
    if (!liveA && !liveB) return;
    float8 colFade = (float8)((float4)(fadeA), (float4)(fadeB));
    int8 pixelLive = (int8)((int4)(liveA ? -1 : 0), (int4)(liveB ? -1 : 0));

    bool bicubic = quality >= 2 && renderBicubic;
    float texel = 1.0f / readN;
    /* Half vector of the fixed light and the viewer. */
    float3 H = normalize((float3)(LIGHT_X, LIGHT_Y, LIGHT_Z + 1.0f));
    float8 extent = (float8)((float2)(outW, outH), (float2)(outW, outH), (float2)(outW, outH), (float2)(outW, outH));
    float rA = 0.0f, gA = 0.0f, bA = 0.0f, aA = 0.0f, rB = 0.0f, gB = 0.0f, bB = 0.0f, aB = 0.0f;
    int countA = 0, countB = 0;
    for (int s0 = 0; s0 < ssaaCount; s0 += 4) {
        int8 s = s0 + (int8)(0, 1, 2, 3, 0, 1, 2, 3);
        float8 qx = (float8)((float4)(px + 0.5f), (float4)(px + 1 + 0.5f)) + subSampleOffsetX(s, ssaaCount);
        float8 qy = py + 0.5f + subSampleOffsetY(s, ssaaCount);
        /* A pixel's four positions at a time: a sixteen-wide division would
           take another reciprocal estimate than pixelToGrid's. */
        float8 tA = compositionFraction4(qx.lo, qy.lo, extent), tB = compositionFraction4(qx.hi, qy.hi, extent);
        float8 tx = (float8)(tA.even, tB.even), ty = (float8)(tA.odd, tB.odd);
        float8 fx = tx * readN, fy = ty * readN;
        /* Age and bloom live on the simulation grid, whatever grid the dye comes from. */
        BilinearTaps8 lowTaps = baseClampedTaps8(tx * N_GRID, ty * N_GRID, N_GRID);

        Channels8 d = bicubic ? sampleBicubic8(grid, readN, fx, fy, colFade) : sampleBilinear8(grid, readN, fx, fy);
        d.r *= colFade;
        d.g *= colFade;
        d.b *= colFade;
        d.a *= colFade;

        float8 density = clamp(d.r + d.g + d.b, 0.0f, 10.0f);
        int8 valid = pixelLive & (s < ssaaCount) & (density >= SHADE_DENSITY_MIN);
        if (!anyLane(valid)) continue;

        int8 gxi = cellOf8(fx, readN), gyi = cellOf8(fy, readN);
        SurfaceSlope8 slope = surfaceSlope(grid, readN, gxi, gyi);
        float8 sdx = slope.dx, sdy = slope.dy;

        float8 nLen = sqrt(sdx * sdx + sdy * sdy + texel * texel);
        float8 rawDiffuse = clamp(texel / nLen + DIFFUSE_FLOOR, DIFFUSE_FLOOR, 1.0f);
        float8 diffuse = 1.0f - brightness * (1.0f - rawDiffuse);

        float8 colorGate = hermiteStep8(0.01f, 0.15f, density);
        /* Opacity scales the alpha, outside the saturating curve. */
        float8 a = blendAlpha8(blendMode, fmax(d.a, 0.0f) * colorGate) * opacity;

        if (cellLife > 0.001f) {
            float8 t = clamp(bilerpFloat8(ageHi, lowTaps) / cellLife, 0.0f, 1.0f);
            a *= 1.0f - hermiteStep8(0.2f, 1.0f, t);
        }

        float8 boost = 1.0f + fmin(d.a * 0.15f, 0.8f);
        float8 red = fmax(d.r * boost, 0.0f), green = fmax(d.g * boost, 0.0f), blue = fmax(d.b * boost, 0.0f);
        if (fabs(exposure) > 0.001f) {
            float e = exp2(exposure * 0.6f);
            red *= e;
            green *= e;
            blue *= e;
        }
        if (fabs(saturation) > 0.001f) {
            float8 gray = 0.299f * red + 0.587f * green + 0.114f * blue;
            red = fmax(gray + (red - gray) * (1.0f + saturation), 0.0f);
            green = fmax(gray + (green - gray) * (1.0f + saturation), 0.0f);
            blue = fmax(gray + (blue - gray) * (1.0f + saturation), 0.0f);
        }
        red *= diffuse;
        green *= diffuse;
        blue *= diffuse;

        if (brightness > 0.01f) {
            float8 nMag = sqrt(sdx * sdx + sdy * sdy + HIGHLIGHT_RELIEF * HIGHLIGHT_RELIEF);
            float8 nx = -sdx / nMag, ny = -sdy / nMag, nz = HIGHLIGHT_RELIEF / nMag;
            float8 NdotH = fmax(nx * H.x + ny * H.y + nz * H.z, 0.0f);
            float8 spec = specularPower8(NdotH) * SPECULAR_STRENGTH * brightness *
                          clamp(d.a * d.a * SPECULAR_DENSITY, 0.0f, 1.0f);
            float8 rimBase = 1.0f - nz;
            float8 rim = rimBase * rimBase * RIM_STRENGTH * brightness * clamp(d.a * RIM_DENSITY, 0.0f, 1.0f);
            float8 highlight = clamp(spec + rim, 0.0f, HIGHLIGHT_MAX);
            red += highlight;
            green += highlight;
            blue += highlight;
        }

        if (bloomIntensity > 0.001f) {
            Channels8 bloom = bilerpChannels(bloomBuf, lowTaps);
            red += bloom.r * bloomIntensity * 4.0f;
            green += bloom.g * bloomIntensity * 4.0f;
            blue += bloom.b * bloomIntensity * 4.0f;
        }

        /* Skipped sub-samples add nothing. */
        float8 ra = select((float8)(0.0f), red * a, valid);
        float8 ga = select((float8)(0.0f), green * a, valid);
        float8 ba = select((float8)(0.0f), blue * a, valid);
        float8 aa = select((float8)(0.0f), a, valid);
        rA = sumInOrder(rA, ra.lo);
        gA = sumInOrder(gA, ga.lo);
        bA = sumInOrder(bA, ba.lo);
        aA = sumInOrder(aA, aa.lo);
        rB = sumInOrder(rB, ra.hi);
        gB = sumInOrder(gB, ga.hi);
        bB = sumInOrder(bB, ba.hi);
        aB = sumInOrder(aB, aa.hi);
        countA += countOf(valid.lo);
        countB += countOf(valid.hi);
    }
    float4 vA = (float4)(0.0f), vB = (float4)(0.0f);
    bool drawA = finishPixel(rA, gA, bA, aA, countA, ssaaCount, &vA);
    bool drawB = finishPixel(rB, gB, bB, aB, countB, ssaaCount, &vB);
    if (!drawA && !drawB) return;
    float8 g = gammaEncode8((float8)(vA.yzw, 1.0f, vB.yzw, 1.0f));
    float8 v = (float8)(vA.x, g.s012 * vA.x, vB.x, g.s456 * vB.x);
    if (drawA && drawB) {
        addPixelPair(output, px, py, outRowBytes, bpp, v);
    } else if (drawA) {
        addPixel(output, px, py, outRowBytes, bpp, v.lo);
    } else {
        addPixel(output, px + 1, py, outRowBytes, bpp, v.hi);
    }
}
