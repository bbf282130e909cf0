/* The shading section as it was before its powers took cheaper forms:
   shade_reference_test.cpp holds the frames of kernels/9_render.cl within
   one 8-bit step of this text's on a smoky state. Kept as it was. */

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
/* Specular lobe: exponent, strength and the density that saturates it. */
#define SPECULAR_POWER 12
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

/* Catmull-Rom cubic (Keys, a = -0.5). */
INLINE float catmullRomWeight(float u) {
    float t = fabs(u);
    if (t < 1.0f) return (1.5f * t - 2.5f) * t * t + 1.0f;
    if (t < 2.0f) return ((-0.5f * t + 2.5f) * t - 4.0f) * t + 2.0f;
    return 0.0f;
}

/* Bicubic dye sample; taps are centred half a cell from the bilinear form. */
INLINE float4 sampleBicubic(__global const float4* grid, int n, float fx, float fy) {
    float ix = floor(fx - 0.5f), iy = floor(fy - 0.5f);
    float tx = fx - 0.5f - ix, ty = fy - 0.5f - iy;
    int bx = floorToCell(fx - 0.5f, n), by = floorToCell(fy - 0.5f, n);
    /* The column weights are the same in every row. */
    float wx[4];
    for (int i = 0; i < 4; ++i) wx[i] = catmullRomWeight(tx - (i - 1));
    float4 d = (float4)(0.0f);
    for (int j = -1; j <= 2; ++j) {
        int row = clamp(by + j, 0, n - 1) * n;
        float wy = catmullRomWeight(ty - j);
        for (int i = -1; i <= 2; ++i) {
            d += grid[row + clamp(bx + i, 0, n - 1)] * (wx[i + 1] * wy);
        }
    }
    return fmax(d, (float4)(0.0f));
}

INLINE float luminance709(float3 c) {
    return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z;
}

INLINE float gammaEncode(float c) {
    return fmax(1.055f * pow(clamp(c, 0.0f, 1.0f), 0.416667f) - 0.055f, 0.0f);
}

/* Alpha curve of the blend modes: 2 Screen, 3 Normal, anything else Add. */
INLINE float blendAlpha(int blendMode, float w) {
    float a;
    if (blendMode == 2) a = 1.0f - exp(-1.5f * w);
    else if (blendMode == 3) a = clamp(0.8f * w, 0.0f, 1.0f);
    else a = clamp(0.5f * w, 0.0f, 1.5f);
    return clamp(a, 0.0f, 1.0f);
}

/* Adds premultiplied (alpha, red, green, blue) into the pixel's existing value. */
void addPixel(__global uchar* output, int px, int py, int outRowBytes, int bpp, float4 v) {
    float vk[4] = {v.x, v.y, v.z, v.w};
    if (bpp == 4) {
        __global uchar* o = output + py * outRowBytes + px * 4;
        for (int k = 0; k < 4; ++k) o[k] = (uchar)clamp((int)o[k] + (int)(vk[k] * 255.0f), 0, 255);
    } else if (bpp == 8) {
        __global ushort* o = (__global ushort*)output + py * (outRowBytes / 2) + px * 4;
        for (int k = 0; k < 4; ++k) o[k] = (ushort)clamp((float)o[k] + vk[k] * 32768.0f, 0.0f, 32768.0f);
    } else if (bpp == 16) {
        __global float* o = (__global float*)output + py * (outRowBytes / 4) + px * 4;
        for (int k = 0; k < 4; ++k) o[k] += vk[k];
    }
}

/* True when a dye cell under this work-group's pixels holds colour. A sample
   gathers only these cells (bicubic taps reach from one below to two above
   the cell, rounded outwards here); where all of them are colourless every
   sample's density is 0, below the skip threshold, and the pixel is left as
   it is. One work-item looks, the group shares the answer. */
bool colourUnderGroup(__global const float4* grid, int readN, int outW, int outH) {
    int px0 = (int)(get_global_id(0) - get_local_id(0));
    int py0 = (int)(get_global_id(1) - get_local_id(1));
    float lastX = (float)(px0 + (int)get_local_size(0));
    float lastY = (float)(py0 + (int)get_local_size(1));
    int x0 = clamp(floorToCell(pixelToGrid((float)px0, outW, readN) - 0.5f, readN) - 2, 0, readN - 1);
    int x1 = clamp(floorToCell(pixelToGrid(lastX, outW, readN), readN) + 3, 0, readN - 1);
    int y0 = clamp(floorToCell(pixelToGrid((float)py0, outH, readN) - 0.5f, readN) - 2, 0, readN - 1);
    int y1 = clamp(floorToCell(pixelToGrid(lastY, outH, readN), readN) + 3, 0, readN - 1);
    bool colour = false;
    for (int y = y0; y <= y1 && !colour; ++y) {
        for (int x = x0; x <= x1; ++x) {
            float4 c = grid[y * readN + x];
            colour = colour || c.x != 0.0f || c.y != 0.0f || c.z != 0.0f;
        }
    }
    return colour;
}

__kernel void zarnet_render(__global const float4* dye, __global uchar* output,
                            int outW, int outH, int outRowBytes, int bpp,
                            float opacity, int quality, float brightness, float bloomIntensity,
                            __global const float4* dyeHi, int dyeN,
                            __global const float* collider, int hasCollider, int blendMode,
                            __global const float4* bloomBuf, __global const float* ageHi,
                            float cellLife, int oneWayMode, int ssaaCount, int renderBicubic,
                            float saturation, float exposure) {
    __local int groupHasColour;
    int px = get_global_id(0);
    int py = get_global_id(1);
    bool fine = dyeN > N_GRID;
    __global const float4* grid = fine ? dyeHi : dye;
    int readN = fine ? dyeN : N_GRID;
    if (get_local_id(0) == 0 && get_local_id(1) == 0) {
        groupHasColour = colourUnderGroup(grid, readN, outW, outH);
    }
    barrier(CLK_LOCAL_MEM_FENCE);
    if (!groupHasColour) return;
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

    float r_acc = 0.0f, g_acc = 0.0f, b_acc = 0.0f, a_acc = 0.0f;
    int validCount = 0;
    for (int s = 0; s < ssaaCount; ++s) {
        float dx = 0.0f, dy = 0.0f;
        if (ssaaCount == 4) {
            dx = (s & 1) ? 0.25f : -0.25f;
            dy = (s & 2) ? 0.25f : -0.25f;
        } else if (ssaaCount == 2) {
            dx = dy = (s == 0) ? -0.25f : 0.25f;
        }
        float qx = px + 0.5f + dx, qy = py + 0.5f + dy;
        float fx = pixelToGrid(qx, outW, readN), fy = pixelToGrid(qy, outH, readN);
        /* Age and bloom live on the simulation grid, whatever grid the dye comes from. */
        BilinearTaps lowTaps = baseClampedTaps(pixelToGrid(qx, outW, N_GRID),
                                               pixelToGrid(qy, outH, N_GRID), N_GRID);

        float4 d;
        if (bicubic) {
            d = sampleBicubic(grid, readN, fx, fy);
        } else {
            BilinearTaps dyeTaps = baseClampedTaps(fx, fy, readN);
            d = BILERP(grid, dyeTaps);
        }
        d *= colFade;

        float density = clamp(d.x + d.y + d.z, 0.0f, 10.0f);
        if (density < 0.05f) continue;

        /* Surface slope from density or luminance, whichever is steeper per axis. */
        int gxi = clamp(floorToCell(fx, readN), 0, readN - 1);
        int gyi = clamp(floorToCell(fy, readN), 0, readN - 1);
        float4 L = grid[gyi * readN + max(gxi - 1, 0)];
        float4 R = grid[gyi * readN + min(gxi + 1, readN - 1)];
        float4 T = grid[max(gyi - 1, 0) * readN + gxi];
        float4 B = grid[min(gyi + 1, readN - 1) * readN + gxi];
        float ax = (R.w - L.w) * 0.5f, ay = (T.w - B.w) * 0.5f;
        float lx = (luminance709(R.xyz) - luminance709(L.xyz)) * LUMINANCE_SLOPE;
        float ly = (luminance709(T.xyz) - luminance709(B.xyz)) * LUMINANCE_SLOPE;
        float sdx = fabs(ax) > fabs(lx) ? ax : lx;
        float sdy = fabs(ay) > fabs(ly) ? ay : ly;

        float nLen = sqrt(sdx * sdx + sdy * sdy + texel * texel);
        float rawDiffuse = clamp(texel / nLen + DIFFUSE_FLOOR, DIFFUSE_FLOOR, 1.0f);
        float diffuse = 1.0f - brightness * (1.0f - rawDiffuse);

        float colorGate = hermiteStep(0.01f, 0.15f, density);
        float a = blendAlpha(blendMode, fmax(d.w, 0.0f) * colorGate) * opacity;

        if (cellLife > 0.001f) {
            float t = clamp(BILERP(ageHi, lowTaps) / cellLife, 0.0f, 1.0f);
            a *= 1.0f - hermiteStep(0.2f, 1.0f, t);
        }

        float boost = 1.0f + fmin(d.w * 0.15f, 0.8f);
        float3 rgb = fmax(d.xyz * boost, (float3)(0.0f));
        if (fabs(exposure) > 0.001f) rgb *= exp2(exposure * 0.6f);
        if (fabs(saturation) > 0.001f) {
            float gray = 0.299f * rgb.x + 0.587f * rgb.y + 0.114f * rgb.z;
            rgb = fmax(gray + (rgb - gray) * (1.0f + saturation), (float3)(0.0f));
        }
        rgb *= diffuse;

        if (brightness > 0.01f) {
            float nMag = sqrt(sdx * sdx + sdy * sdy + HIGHLIGHT_RELIEF * HIGHLIGHT_RELIEF);
            float3 N = (float3)(-sdx, -sdy, HIGHLIGHT_RELIEF) / nMag;
            float NdotH = fmax(dot(N, H), 0.0f);
            float spec = pown(NdotH, SPECULAR_POWER) * SPECULAR_STRENGTH * brightness *
                         clamp(d.w * d.w * SPECULAR_DENSITY, 0.0f, 1.0f);
            float rimBase = 1.0f - N.z;
            float rim = rimBase * rimBase * RIM_STRENGTH * brightness * clamp(d.w * RIM_DENSITY, 0.0f, 1.0f);
            rgb += clamp(spec + rim, 0.0f, HIGHLIGHT_MAX);
        }

        if (bloomIntensity > 0.001f) {
            rgb += BILERP(bloomBuf, lowTaps).xyz * bloomIntensity * 4.0f;
        }

        r_acc += rgb.x * a;
        g_acc += rgb.y * a;
        b_acc += rgb.z * a;
        a_acc += a;
        validCount += 1;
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
    rgb = (float3)(gammaEncode(rgb.x), gammaEncode(rgb.y), gammaEncode(rgb.z));

    addPixel(output, px, py, outRowBytes, bpp, (float4)(a, rgb.x * a, rgb.y * a, rgb.z * a));
}
