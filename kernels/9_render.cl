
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

/* Gamma of the three channels, c^(1/2.4) as exp2(log2(c) / 2.4): pow's
   extended-precision path cost most of a smoky frame's shading, and within
   [0, 1] both land within an output step of each other. The vector forms
   take a third of the scalar forms' time and land within a unit in the last
   place of them. log2 of 0 would be -inf, which relaxed maths does not
   promise to carry. */
INLINE float3 gammaEncode3(float3 c) {
    float4 x = clamp((float4)(c, 1.0f), 0.0f, 1.0f);
    float4 p = select((float4)(0.0f), exp2(0.416667f * log2(x)), x > 0.0f);
    return fmax(1.055f * p - 0.055f, 0.0f).xyz;
}

/* ---- Four sub-samples at once ----
   A pixel's sub-samples run side by side, one per lane of a four-wide
   vector: PoCL vectorises no work-group loop over this body (its float4
   dye is itself a vector), so the lanes are the vectorisation, and the
   four samples' bicubic sums run as independent chains. Each lane keeps
   the arithmetic a sample had on its own (tests/gpu/reference_render.cl),
   down to the roundings the compiler gave it where a rounding moves a
   sample by more than the frames may differ. */

/* Four sub-sample positions on the frame, a lane per sample. */
typedef struct {
    float4 x, y;
} Positions4;

/* pixelToGrid of four positions, on the dye grid (n) and on the simulation
   grid, with the rounding the compiler gives pixelToGrid's x, y pair: it
   pairs the two coordinates' arithmetic in a vector, and a vector division
   by a loop-invariant extent becomes a product with an estimated and once
   refined reciprocal. A position a unit in the last place off may land in
   the next cell (pixels and cells align at many exact positions), so the
   arithmetic is spelt the same way here: the (x, y) pairs of the four lanes
   side by side, divided by (width, height) pairs. */
INLINE Positions4 pixelsToGrid4(float4 qx, float4 qy, float8 extent, int n, Positions4* low) {
    float8 q = (float8)(qx.s0, qy.s0, qx.s1, qy.s1, qx.s2, qy.s2, qx.s3, qy.s3);
    float8 t = COMP_FRAC_START + q / extent * COMP_FRAC_RANGE;
    float8 onDye = t * n, onGrid = t * N_GRID;
    Positions4 p;
    p.x = onDye.even;
    p.y = onDye.odd;
    low->x = onGrid.even;
    low->y = onGrid.odd;
    return p;
}

INLINE int4 floorToCell4(float4 p, int n) {
    return convert_int4(clamp(floor(p), -1.0f, (float)n));
}

/* Catmull-Rom cubic (Keys, a = -0.5). */
INLINE float4 catmullRomWeight4(float4 u) {
    float4 t = fabs(u);
    float4 nearW = (1.5f * t - 2.5f) * t * t + 1.0f;
    float4 farW = ((-0.5f * t + 2.5f) * t - 4.0f) * t + 2.0f;
    return select(select((float4)(0.0f), farW, t < 2.0f), nearW, t < 1.0f);
}

INLINE float4 hermiteStep4(float e0, float e1, float4 v) {
    float4 t = clamp((v - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

INLINE float4 luminance709v(float4 r, float4 g, float4 b) {
    return 0.2126f * r + 0.7152f * g + 0.0722f * b;
}

/* The specular lobe's power of NdotH by multiplication (x^12 = x^8 x^4). */
INLINE float4 specularPower4(float4 x) {
    float4 x2 = x * x;
    float4 x4 = x2 * x2;
    return x4 * x4 * x4;
}

/* Alpha curve of the blend modes: 2 Screen, 3 Normal, anything else Add. */
INLINE float4 blendAlpha4(int blendMode, float4 w) {
    float4 a;
    if (blendMode == 2) a = 1.0f - exp(-1.5f * w);
    else if (blendMode == 3) a = clamp(0.8f * w, 0.0f, 1.0f);
    else a = clamp(0.5f * w, 0.0f, 1.5f);
    return clamp(a, 0.0f, 1.0f);
}

/* Four samples' channels, one vector per channel, a lane per sample. */
typedef struct {
    float4 r, g, b, a;
} Channels4;

/* One float4 per lane, turned into a vector per channel. */
INLINE Channels4 channelsOf(float4 s0, float4 s1, float4 s2, float4 s3) {
    Channels4 c;
    c.r = (float4)(s0.x, s1.x, s2.x, s3.x);
    c.g = (float4)(s0.y, s1.y, s2.y, s3.y);
    c.b = (float4)(s0.z, s1.z, s2.z, s3.z);
    c.a = (float4)(s0.w, s1.w, s2.w, s3.w);
    return c;
}

INLINE Channels4 gatherChannels(__global const float4* grid, int4 i) {
    return channelsOf(grid[i.s0], grid[i.s1], grid[i.s2], grid[i.s3]);
}

/* baseClampedTaps of four positions. */
typedef struct {
    int4 i00, i10, i01, i11;
    float4 w00, w10, w01, w11;
} BilinearTaps4;

INLINE BilinearTaps4 baseClampedTaps4(float4 px, float4 py, int n) {
    float4 fpx = floor(px), fpy = floor(py);
    int4 x0 = clamp(floorToCell4(px, n), 0, n - 1);
    int4 y0 = clamp(floorToCell4(py, n), 0, n - 1);
    int4 x1 = clamp(x0 + 1, 0, n - 1), y1 = clamp(y0 + 1, 0, n - 1);
    float4 fx = px - fpx, fy = py - fpy;
    BilinearTaps4 t;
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

/* BILERP of a float buffer at four positions. */
INLINE float4 bilerpFloat4(__global const float* buf, BilinearTaps4 t) {
    float4 v00 = (float4)(buf[t.i00.s0], buf[t.i00.s1], buf[t.i00.s2], buf[t.i00.s3]);
    float4 v10 = (float4)(buf[t.i10.s0], buf[t.i10.s1], buf[t.i10.s2], buf[t.i10.s3]);
    float4 v01 = (float4)(buf[t.i01.s0], buf[t.i01.s1], buf[t.i01.s2], buf[t.i01.s3]);
    float4 v11 = (float4)(buf[t.i11.s0], buf[t.i11.s1], buf[t.i11.s2], buf[t.i11.s3]);
    return v00 * t.w00 + v10 * t.w10 + v01 * t.w01 + v11 * t.w11;
}

/* BILERP of a float4 buffer at four positions. */
#define BILERP_LANE(buf, t, k) \
    ((buf)[(t).i00.k] * (t).w00.k + (buf)[(t).i10.k] * (t).w10.k + (buf)[(t).i01.k] * (t).w01.k + \
     (buf)[(t).i11.k] * (t).w11.k)

INLINE Channels4 bilerpChannels(__global const float4* buf, BilinearTaps4 t) {
    return channelsOf(BILERP_LANE(buf, t, s0), BILERP_LANE(buf, t, s1), BILERP_LANE(buf, t, s2),
                      BILERP_LANE(buf, t, s3));
}

/* Bicubic dye samples at four positions; taps are centred half a cell from
   the bilinear form, each sample's sum taken row by row, tap by tap. */
INLINE Channels4 sampleBicubic4(__global const float4* grid, int n, float4 fx, float4 fy) {
#pragma clang fp reassociate(off)
    float4 hx = fx - 0.5f, hy = fy - 0.5f;
    float4 ix = floor(hx), iy = floor(hy);
    int4 bx = floorToCell4(hx, n), by = floorToCell4(hy, n);
    /* Each tap's distance as the compiler reassociated the one-sample
       form's (tx - i): the tap's offset joins the position before the cell
       is taken off, which rounds where a binade begins; reassociation is
       off here so that it stays so. */
    float4 wx[4], wy[4];
#pragma unroll
    for (int i = 0; i < 4; ++i) {
        wx[i] = catmullRomWeight4((hx - (float)(i - 1)) - ix);
        wy[i] = catmullRomWeight4(hy - (iy + (float)(i - 1)));
    }
    float4 d0 = (float4)(0.0f), d1 = (float4)(0.0f), d2 = (float4)(0.0f), d3 = (float4)(0.0f);
    if (all(bx >= 1) && all(bx <= n - 3) && all(by >= 1) && all(by <= n - 3)) {
        /* Away from the edges the 4 x 4 taps are a block: one address per
           sample, the taps at fixed offsets from it. */
        __global const float4* p0 = grid + (by.s0 - 1) * n + (bx.s0 - 1);
        __global const float4* p1 = grid + (by.s1 - 1) * n + (bx.s1 - 1);
        __global const float4* p2 = grid + (by.s2 - 1) * n + (bx.s2 - 1);
        __global const float4* p3 = grid + (by.s3 - 1) * n + (bx.s3 - 1);
#pragma unroll
        for (int j = 0; j < 4; ++j) {
#pragma unroll
            for (int i = 0; i < 4; ++i) {
                float4 w = wx[i] * wy[j];
                d0 += p0[j * n + i] * w.s0;
                d1 += p1[j * n + i] * w.s1;
                d2 += p2[j * n + i] * w.s2;
                d3 += p3[j * n + i] * w.s3;
            }
        }
    } else {
        int4 col[4];
#pragma unroll
        for (int i = 0; i < 4; ++i) col[i] = clamp(bx + (i - 1), 0, n - 1);
#pragma unroll
        for (int j = 0; j < 4; ++j) {
            int4 row = clamp(by + (j - 1), 0, n - 1) * n;
#pragma unroll
            for (int i = 0; i < 4; ++i) {
                int4 at = row + col[i];
                float4 w = wx[i] * wy[j];
                d0 += grid[at.s0] * w.s0;
                d1 += grid[at.s1] * w.s1;
                d2 += grid[at.s2] * w.s2;
                d3 += grid[at.s3] * w.s3;
            }
        }
    }
    return channelsOf(fmax(d0, (float4)(0.0f)), fmax(d1, (float4)(0.0f)), fmax(d2, (float4)(0.0f)),
                      fmax(d3, (float4)(0.0f)));
}

/* Bilinear dye samples at four positions. */
INLINE Channels4 sampleBilinear4(__global const float4* grid, int n, float4 fx, float4 fy) {
    return bilerpChannels(grid, baseClampedTaps4(fx, fy, n));
}

/* The sub-sample offsets of lanes s: a 2 x 2 pattern for four, a diagonal pair for two. */
INLINE float4 subSampleOffsetX(int4 s, int ssaaCount) {
    if (ssaaCount == 4) return select((float4)(-0.25f), (float4)(0.25f), (s & 1) != 0);
    if (ssaaCount == 2) return select((float4)(0.25f), (float4)(-0.25f), s == 0);
    return (float4)(0.0f);
}

INLINE float4 subSampleOffsetY(int4 s, int ssaaCount) {
    if (ssaaCount == 4) return select((float4)(-0.25f), (float4)(0.25f), (s & 2) != 0);
    if (ssaaCount == 2) return select((float4)(0.25f), (float4)(-0.25f), s == 0);
    return (float4)(0.0f);
}

/* Adds premultiplied (alpha, red, green, blue) into the pixel's existing
   value, the four channels as one vector. */
INLINE void addPixel(__global uchar* output, int px, int py, int outRowBytes, int bpp, float4 v) {
    if (bpp == 4) {
        __global uchar* o = output + py * outRowBytes + px * 4;
        vstore4(convert_uchar4(clamp(convert_int4(vload4(0, o)) + convert_int4(v * 255.0f), 0, 255)), 0, o);
    } else if (bpp == 8) {
        __global ushort* o = (__global ushort*)output + py * (outRowBytes / 2) + px * 4;
        vstore4(convert_ushort4(clamp(convert_float4(vload4(0, o)) + v * 32768.0f, 0.0f, 32768.0f)), 0, o);
    } else if (bpp == 16) {
        __global float* o = (__global float*)output + py * (outRowBytes / 4) + px * 4;
        vstore4(vload4(0, o) + v, 0, o);
    }
}

/* A sub-sample whose summed colour density is below this is skipped. */
#define SHADE_DENSITY_MIN 0.05f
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
   only. One work-item looks, the group shares the answer. */
bool densityUnderGroup(__global const float4* grid, int readN, int outW, int outH) {
    int px0 = (int)(get_global_id(0) - get_local_id(0));
    int py0 = (int)(get_global_id(1) - get_local_id(1));
    float lastX = (float)(px0 + (int)get_local_size(0));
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

__kernel void zarnet_render(__global const float4* dye, __global uchar* output,
                            int outW, int outH, int outRowBytes, int bpp,
                            float opacity, int quality, float brightness, float bloomIntensity,
                            __global const float4* dyeHi, int dyeN,
                            __global const float* collider, int hasCollider, int blendMode,
                            __global const float4* bloomBuf, __global const float* ageHi,
                            float cellLife, int oneWayMode, int ssaaCount, int renderBicubic,
                            float saturation, float exposure) {
    __local int groupMayShade;
    int px = get_global_id(0);
    int py = get_global_id(1);
    bool fine = dyeN > N_GRID;
    __global const float4* grid = fine ? dyeHi : dye;
    int readN = fine ? dyeN : N_GRID;
    if (get_local_id(0) == 0 && get_local_id(1) == 0) {
        groupMayShade = densityUnderGroup(grid, readN, outW, outH);
    }
    barrier(CLK_LOCAL_MEM_FENCE);
    if (!groupMayShade) return;
    if (px >= outW || py >= outH) return;

    /* Dye inside an obstacle fades out; in one-way mode the source emits inside it. */
    float colFade = 1.0f;
    if (hasCollider && !oneWayMode) {
        BilinearTaps ct = baseClampedTaps(pixelToGrid(px + 0.5f, outW, N_GRID),
                                          pixelToGrid(py + 0.5f, outH, N_GRID), N_GRID);
        colFade = 1.0f - clamp(1.2f * BILERP(collider, ct), 0.0f, 1.0f);
        if (colFade < 0.01f) return;
    }

    bool bicubic = quality >= 2 && renderBicubic;
    float texel = 1.0f / readN;
    /* Half vector of the fixed light and the viewer. */
    float3 H = normalize((float3)(LIGHT_X, LIGHT_Y, LIGHT_Z + 1.0f));

    float8 extent = (float8)((float2)(outW, outH), (float2)(outW, outH), (float2)(outW, outH), (float2)(outW, outH));
    float r_acc = 0.0f, g_acc = 0.0f, b_acc = 0.0f, a_acc = 0.0f;
    int validCount = 0;
    for (int s0 = 0; s0 < ssaaCount; s0 += 4) {
        int4 s = s0 + (int4)(0, 1, 2, 3);
        float4 qx = px + 0.5f + subSampleOffsetX(s, ssaaCount);
        float4 qy = py + 0.5f + subSampleOffsetY(s, ssaaCount);
        Positions4 low;
        Positions4 f = pixelsToGrid4(qx, qy, extent, readN, &low);
        float4 fx = f.x, fy = f.y;
        /* Age and bloom live on the simulation grid, whatever grid the dye comes from. */
        BilinearTaps4 lowTaps = baseClampedTaps4(low.x, low.y, N_GRID);

        Channels4 d = bicubic ? sampleBicubic4(grid, readN, fx, fy) : sampleBilinear4(grid, readN, fx, fy);
        d.r *= colFade;
        d.g *= colFade;
        d.b *= colFade;
        d.a *= colFade;

        float4 density = clamp(d.r + d.g + d.b, 0.0f, 10.0f);
        int4 valid = (s < ssaaCount) & (density >= SHADE_DENSITY_MIN);
        if (!any(valid)) continue;

        /* Surface slope from density or luminance, whichever is steeper per axis. */
        int4 gxi = clamp(floorToCell4(fx, readN), 0, readN - 1);
        int4 gyi = clamp(floorToCell4(fy, readN), 0, readN - 1);
        Channels4 L = gatherChannels(grid, gyi * readN + max(gxi - 1, 0));
        Channels4 R = gatherChannels(grid, gyi * readN + min(gxi + 1, readN - 1));
        Channels4 T = gatherChannels(grid, max(gyi - 1, 0) * readN + gxi);
        Channels4 B = gatherChannels(grid, min(gyi + 1, readN - 1) * readN + gxi);
        float4 ax = (R.a - L.a) * 0.5f, ay = (T.a - B.a) * 0.5f;
        float4 lx = (luminance709v(R.r, R.g, R.b) - luminance709v(L.r, L.g, L.b)) * LUMINANCE_SLOPE;
        float4 ly = (luminance709v(T.r, T.g, T.b) - luminance709v(B.r, B.g, B.b)) * LUMINANCE_SLOPE;
        float4 sdx = select(lx, ax, fabs(ax) > fabs(lx));
        float4 sdy = select(ly, ay, fabs(ay) > fabs(ly));

        float4 nLen = sqrt(sdx * sdx + sdy * sdy + texel * texel);
        float4 rawDiffuse = clamp(texel / nLen + DIFFUSE_FLOOR, DIFFUSE_FLOOR, 1.0f);
        float4 diffuse = 1.0f - brightness * (1.0f - rawDiffuse);

        float4 colorGate = hermiteStep4(0.01f, 0.15f, density);
        float4 a = blendAlpha4(blendMode, fmax(d.a, 0.0f) * opacity * colorGate);

        if (cellLife > 0.001f) {
            float4 t = clamp(bilerpFloat4(ageHi, lowTaps) / cellLife, 0.0f, 1.0f);
            a *= 1.0f - hermiteStep4(0.2f, 1.0f, t);
        }

        float4 boost = 1.0f + fmin(d.a * 0.15f, 0.8f);
        float4 red = fmax(d.r * boost, 0.0f), green = fmax(d.g * boost, 0.0f), blue = fmax(d.b * boost, 0.0f);
        if (fabs(exposure) > 0.001f) {
            float e = exp2(exposure * 0.6f);
            red *= e;
            green *= e;
            blue *= e;
        }
        if (fabs(saturation) > 0.001f) {
            float4 gray = 0.299f * red + 0.587f * green + 0.114f * blue;
            red = fmax(gray + (red - gray) * (1.0f + saturation), 0.0f);
            green = fmax(gray + (green - gray) * (1.0f + saturation), 0.0f);
            blue = fmax(gray + (blue - gray) * (1.0f + saturation), 0.0f);
        }
        red *= diffuse;
        green *= diffuse;
        blue *= diffuse;

        if (brightness > 0.01f) {
            float4 nMag = sqrt(sdx * sdx + sdy * sdy + HIGHLIGHT_RELIEF * HIGHLIGHT_RELIEF);
            float4 nx = -sdx / nMag, ny = -sdy / nMag, nz = HIGHLIGHT_RELIEF / nMag;
            float4 NdotH = fmax(nx * H.x + ny * H.y + nz * H.z, 0.0f);
            float4 spec = specularPower4(NdotH) * SPECULAR_STRENGTH * brightness *
                          clamp(d.a * d.a * SPECULAR_DENSITY, 0.0f, 1.0f);
            float4 rimBase = 1.0f - nz;
            float4 rim = rimBase * rimBase * RIM_STRENGTH * brightness * clamp(d.a * RIM_DENSITY, 0.0f, 1.0f);
            float4 highlight = clamp(spec + rim, 0.0f, HIGHLIGHT_MAX);
            red += highlight;
            green += highlight;
            blue += highlight;
        }

        if (bloomIntensity > 0.001f) {
            Channels4 bloom = bilerpChannels(bloomBuf, lowTaps);
            red += bloom.r * bloomIntensity * 4.0f;
            green += bloom.g * bloomIntensity * 4.0f;
            blue += bloom.b * bloomIntensity * 4.0f;
        }

        /* Skipped sub-samples add nothing; the sums keep the samples' order. */
        float4 ra = select((float4)(0.0f), red * a, valid);
        float4 ga = select((float4)(0.0f), green * a, valid);
        float4 ba = select((float4)(0.0f), blue * a, valid);
        float4 aa = select((float4)(0.0f), a, valid);
        r_acc = r_acc + ra.s0 + ra.s1 + ra.s2 + ra.s3;
        g_acc = g_acc + ga.s0 + ga.s1 + ga.s2 + ga.s3;
        b_acc = b_acc + ba.s0 + ba.s1 + ba.s2 + ba.s3;
        a_acc = a_acc + aa.s0 + aa.s1 + aa.s2 + aa.s3;
        validCount += popcount(valid.s0 & 1) + popcount(valid.s1 & 1) + popcount(valid.s2 & 1) +
                      popcount(valid.s3 & 1);
    }
    if (validCount == 0) return;

    /* Skipped sub-samples count as transparent. */
    float a = a_acc / ssaaCount;
    if (a < 0.001f) return;
    float3 rgb = (float3)(r_acc, g_acc, b_acc) / a_acc;

    /* Extended Reinhard on luminance, white point 4; keeps the hue. */
    float lum = luminance709(rgb);
    if (lum > 0.0001f) {
        float lumNew = lum * (1.0f + lum / 16.0f) / (1.0f + lum);
        rgb *= lumNew / lum;
    }
    rgb = gammaEncode3(rgb);

    addPixel(output, px, py, outRowBytes, bpp, (float4)(a, rgb.x * a, rgb.y * a, rgb.z * a));
}
