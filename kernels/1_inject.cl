/* Grid conventions shared by every kernel. N_GRID comes from the build options. */
#define COMP_CELLS 256
#define PAD_CELLS ((N_GRID - COMP_CELLS) / 2)
#define COMP_FRAC_START ((float)PAD_CELLS / (float)N_GRID)
#define COMP_FRAC_RANGE ((float)COMP_CELLS / (float)N_GRID)
#define GRID_SCALE (N_GRID / 128.0f)
#define PHYS_COMP (256.0f / N_GRID)

/* Small helpers are folded into their kernels: a work-group loop that still
   calls a function is not vectorised, and the sampling helpers return structs
   too large for the inliner's own choice. */
#define INLINE __attribute__((always_inline))

/* Clamped cell index: a neighbour beyond the border reads the edge cell. */
int IDX(int x, int y) {
    x = clamp(x, 0, N_GRID - 1);
    y = clamp(y, 0, N_GRID - 1);
    return y * N_GRID + x;
}

/* Degrees to radians, with the single-precision value of the literal. */
#define INJECT_DEG_TO_RAD (3.14159265f / 180.0f)

/* smoothstep written out, shared by every section: the built-in is undefined
   for e0 > e1, which the wiggle cone needs as a falling edge. */
INLINE float hermiteStep(float e0, float e1, float v) {
    float t = clamp((v - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

/* a - floor(a) as written: the built-in fract also caps its result just below 1. */
INLINE float fractPart(float a) {
    return a - floor(a);
}

/* Per-cell angular offset within the spread; k tells the emitters apart. */
float injectSpreadHash(float x, float y, float time, float k) {
    return fractPart(sin(x * 12.9898f + y * 78.233f + time * 3.7f + k) * 43758.5453f);
}

float2 injectRotate(float2 n, float angle) {
    float c = cos(angle);
    float s = sin(angle);
    return (float2)(c * n.x - s * n.y, s * n.x + c * n.y);
}

/* Everything one emitter's colour depends on besides the cell and time. */
typedef struct {
    int mode;        /* 1 Original, 2 Color, 3 Dual Color, 4 Random Color, 5 Gradient */
    float3 tint;
    float3 colourA;
    float3 colourB;
    float mixDeg;
    float randomDeg;
    float2 centre;   /* Dual Color split centre, in cells */
    float3 original; /* Original mode: white for points, the colour map for the layer */
    float phaseK;    /* random-colour phase constant */
    float hueK;      /* hue-shift wave constant */
} InjectColourSet;

/* A source point's colour set; the centre and the Original colour are filled in
   where the emitter is known (white until then). */
InjectColourSet injectColourSet(int mode, float3 tint, float3 colourA, float3 colourB,
                                float mixDeg, float randomDeg, float phaseK, float hueK) {
    InjectColourSet s;
    s.mode = mode;
    s.tint = tint;
    s.colourA = colourA;
    s.colourB = colourB;
    s.mixDeg = mixDeg;
    s.randomDeg = randomDeg;
    s.centre = (float2)(0.0f);
    s.original = (float3)(1.0f);
    s.phaseK = phaseK;
    s.hueK = hueK;
    return s;
}

float3 injectHue(float hue) {
    float h6 = hue * 6.0f;
    float xC = 1.0f - fabs(fmod(h6, 2.0f) - 1.0f);
    if (h6 < 1.0f) return (float3)(1.0f, xC, 0.0f);
    if (h6 < 2.0f) return (float3)(xC, 1.0f, 0.0f);
    if (h6 < 3.0f) return (float3)(0.0f, 1.0f, xC);
    if (h6 < 4.0f) return (float3)(0.0f, xC, 1.0f);
    if (h6 < 5.0f) return (float3)(xC, 0.0f, 1.0f);
    return (float3)(1.0f, 0.0f, xC);
}

/* Turns the hue by up to +-randomDeg per cell, keeping luma where no clamp bites. */
float3 injectRotateHue(float3 c, float x, float y, float time, float randomDeg, float hueK) {
    float p = sin(x * 7.23f + y * 3.91f + time * 2.0f + hueK) * 0.5f + 0.5f;
    float phi = (p - 0.5f) * 2.0f * randomDeg * INJECT_DEG_TO_RAD;
    float luma = 0.299f * c.x + 0.587f * c.y + 0.114f * c.z;
    float cb = c.z - luma;
    float cr = c.x - luma;
    float cosPhi = cos(phi);
    float sinPhi = sin(phi);
    float ncb = cb * cosPhi - cr * sinPhi;
    float ncr = cb * sinPhi + cr * cosPhi;
    float r = clamp(ncr + luma, 0.0f, 1.0f);
    float b = clamp(ncb + luma, 0.0f, 1.0f);
    float g = clamp((luma - 0.299f * r - 0.114f * b) / 0.587f, 0.0f, 1.0f);
    return (float3)(r, g, b);
}

/* Emission colour of one cell for one emitter, before the strength scaling. */
float3 injectColour(float x, float y, float time, float gradientPeriod, InjectColourSet s) {
    float3 c;
    if (s.mode == 2) {
        c = s.tint;
    } else if (s.mode == 3) {
        float a = atan2(y - s.centre.y, x - s.centre.x) + s.mixDeg * INJECT_DEG_TO_RAD;
        float side = sin(a);
        float ripple = sin(x * 1.73f + y * 2.27f + time * 0.5f) * 0.12f;
        float t = hermiteStep(-0.35f, 0.35f, side + ripple);
        c = s.colourA * t + s.colourB * (1.0f - t);
    } else if (s.mode == 4) {
        float rs = sin(x * 4.37f + y * 2.91f + s.phaseK) * 0.5f + 0.5f;
        c = injectHue(fmod(time * 0.5f + rs + s.mixDeg / 360.0f, 1.0f));
    } else if (s.mode == 5) {
        float gt = fmod(time / gradientPeriod + s.mixDeg / 360.0f, 1.0f);
        float tri = fabs(gt - 0.5f) * 2.0f;
        float g = tri * tri * (3.0f - 2.0f * tri);
        c = s.colourA * (1.0f - g) + s.colourB * g;
    } else {
        c = s.original;
    }
    if (s.randomDeg > 0.01f && s.mode != 1) {
        c = injectRotateHue(c, x, y, time, s.randomDeg, s.hueK);
    }
    return c;
}

/* One source point as seen from one cell. */
typedef struct {
    float u, v;     /* grid-normalised centre */
    float mx, my;   /* movement over the last step, cells */
    float rotDeg;   /* direction of a stationary point */
    float spreadK;  /* spread-hash constant */
} InjectPoint;

/* Settings every emitter shares. */
typedef struct {
    float time;
    float intensity;
    float emitRadius;
    float force;
    float spreadDeg;
    float frontBombe;
    float wakeWidth;
    float launchSpeed;
    float gradientPeriod;
} InjectCommon;

/* Radius in cells of a stationary source point's disc, at least one cell. */
float emitDiscRadius(float emitRadius) {
    return fmax(1.0f, emitRadius * COMP_CELLS * 0.08f);
}

/* Momentum and dye a source point hands to cell (x, y); false outside its disc. */
bool injectPointEmission(int x, int y, InjectPoint p, InjectColourSet colours, InjectCommon k,
                         float2* force, float4* deposit) {
    int cx = (int)(p.u * N_GRID);
    int cy = (int)(p.v * N_GRID);
    float dx = (float)(x - cx);
    float dy = (float)(y - cy);
    float dist = sqrt(dx * dx + dy * dy);
    float radius = emitDiscRadius(k.emitRadius);
    float m = sqrt(p.mx * p.mx + p.my * p.my);
    bool moving = m > 0.5f;
    if (moving) radius = radius * (1.0f + k.wakeWidth * m * 0.12f);
    if (!(dist < radius)) return false;
    float strength = (1.0f - dist / radius) * (1.0f - dist / radius);

    float fx = (float)x;
    float fy = (float)y;
    float r = injectSpreadHash(fx, fy, k.time, p.spreadK);
    if (moving) {
        float a = atan2(p.my, p.mx) + (r - 0.5f) * k.spreadDeg * INJECT_DEG_TO_RAD;
        float2 n = (float2)(cos(a), sin(a));
        float speedFactor = clamp(m * 0.5f, 0.0f, 5.0f);
        float splatForce = k.force * k.intensity * GRID_SCALE * PHYS_COMP * speedFactor
                           * k.frontBombe * k.launchSpeed;
        *force = n * splatForce * strength;
    } else {
        float theta = (p.rotDeg + (r - 0.5f) * k.spreadDeg - 90.0f) * INJECT_DEG_TO_RAD;
        float baseMag = k.force * strength * k.intensity * GRID_SCALE * PHYS_COMP;
        float2 f = baseMag * (float2)(sin(theta), -cos(theta));
        if (k.launchSpeed > 1.01f) {
            float theta0 = (p.rotDeg - 90.0f) * INJECT_DEG_TO_RAD;
            f += baseMag * (k.launchSpeed - 1.0f) * (float2)(sin(theta0), -cos(theta0));
        }
        *force = f;
    }

    colours.centre = (float2)((float)cx, (float)cy);
    float3 c = injectColour(fx, fy, k.time, k.gradientPeriod, colours) * strength;
    *deposit = (float4)(c, strength * 0.50f * k.intensity * sqrt(k.launchSpeed));
    return true;
}

/* Quadratic colour blend: mixes in energy rather than value, so bright dye stays bright. */
#define DYE_LERP_RGB(dst, old, val, t) \
    (dst).x = sqrt((old).x * (old).x * (1.0f - (t)) + (val).x * (val).x * (t)); \
    (dst).y = sqrt((old).y * (old).y * (1.0f - (t)) + (val).y * (val).y * (t)); \
    (dst).z = sqrt((old).z * (old).z * (1.0f - (t)) + (val).z * (val).z * (t))

/* Dye after a deposit on either grid: dye already present resists new colour up
   to a weight of 2, densities add. */
float4 blendDeposit(float4 old, float4 val) {
    float oldW = fmin(old.w, 2.0f);
    float totW = oldW + val.w;
    float t = totW > 0.0001f ? val.w / totW : 1.0f;
    float4 blended;
    DYE_LERP_RGB(blended, old, val, t);
    blended.w = old.w + val.w;
    return blended;
}

__kernel void zarnet_inject(
    __global float2* vel, __global float4* dye, float time, float intensity,
    float srcX, float srcY,
    float cAR, float cAG, float cAB, float cBR, float cBG, float cBB,
    float emitRadius, float force, float gravity, float windX, float windY,
    float buoyancy, float swirl, float life, float fade,
    __global const float4* edgeMap, __global const float4* colorMap,
    int hasEdgeMap, int colorMode, __global float4* dyeHi, int dyeN,
    float forceDirX, float forceDirY, __global const float* collider, int hasCollider,
    float rotationDeg, float spreadDeg, float frontBombe, float wakeWidth,
    float tintR, float tintG, float tintB, float mixAngDeg, float randomAngDeg,
    float wiggle, int enablePoint2, float srcX2, float srcY2,
    float forceDir2X, float forceDir2Y, float rotation2Deg,
    float cAR2, float cAG2, float cAB2, float cBR2, float cBG2, float cBB2,
    float tintR2, float tintG2, float tintB2, float mixAngDeg2, float randomAngDeg2,
    int colorMode2, float launchSpeed, int oneWayMode, float gradientPeriod,
    __global float4* emit_buf, float dt)
{
/* Deposit into this cell, and record it for the fine-grid gather. */
#define DYE_ADD(val) do { \
        float4 addVal_ = (val); \
        dye[idx] = blendDeposit(dye[idx], addVal_); \
        emit_buf[idx] += addVal_; \
    } while (0)

    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= N_GRID || y >= N_GRID) return;
    int idx = IDX(x, y);

    /* Cleared for every cell first, so it holds exactly this step's deposits. */
    emit_buf[idx] = (float4)(0.0f);

    if (hasCollider && collider[idx] > 0.5f && !oneWayMode) return;

    float fx = (float)x;
    float fy = (float)y;
    float forceScale = GRID_SCALE * PHYS_COMP;

    vel[idx].y += gravity * 0.75f * forceScale;
    vel[idx].x += windX * 1.0f * forceScale;
    vel[idx].y += windY * 1.0f * forceScale;

    if (buoyancy > 0.001f) {
        vel[idx].y -= dye[idx].w * buoyancy * 2.5f * forceScale;
    }

    float srcPx = srcX * N_GRID;
    float srcPy = srcY * N_GRID;

    if (fabs(swirl) > 0.001f) {
        float sdx = fx - srcPx;
        float sdy = fy - srcPy;
        float sdist = sqrt(sdx * sdx + sdy * sdy) + 0.001f;
        float falloff = exp(-sdist * 0.005f * GRID_SCALE);
        vel[idx].x += (-sdy / sdist) * swirl * 2.0f * forceScale * falloff;
        vel[idx].y += (sdx / sdist) * swirl * 2.0f * forceScale * falloff;
    }

    /* A swaying column that widens upwards above source point 1. */
    if (wiggle > 0.001f) {
        float horizDist = fabs(fx - srcPx);
        float heightAbove = srcPy - fy;
        float columnH = COMP_CELLS * 0.7f;
        float h = clamp(heightAbove / columnH, 0.0f, 1.0f);
        float gate = hermiteStep(-2.0f, 16.0f, heightAbove);
        if (gate > 0.01f) {
            float rBase = COMP_CELLS * 0.03f;
            float rTop = COMP_CELLS * 0.20f;
            float R = rBase + (rTop - rBase) * h;
            float influence = hermiteStep(R, 0.6f * R, horizDist) * gate;
            if (influence > 0.001f) {
                float phase = time * 4.0f + h * 10.0f;
                float rotCurve = hermiteStep(0.0f, 0.15f, h)
                                 * (1.0f - hermiteStep(0.7f, 1.0f, h));
                vel[idx].x += sin(phase) * rotCurve * wiggle * 4.0f * influence * forceScale;
                float pullSign = fx > srcPx ? -1.0f : 1.0f;
                float radial = (1.0f - h * h) * wiggle * 1.5f;
                vel[idx].x += pullSign * radial * influence * forceScale;
                float lift = h * h * (1.0f - h * h * h);
                vel[idx].y -= lift * wiggle * 6.0f * influence * forceScale;
            }
        }
    }

    /* After the lifetime nothing emits; the dye fades if a fade is set. */
    float lifeSec = life * 10.0f;
    float fadeSec = fade * 5.0f;
    if (lifeSec > 0.01f && time > lifeSec) {
        if (fadeSec > 0.05f) {
            float fadeDecay = pow(0.5f, dt / fadeSec);
            dye[idx] *= fadeDecay;
            if (dyeN > N_GRID) {
                int k = dyeN / N_GRID;
                int hx = x * dyeN / N_GRID;
                int hy = y * dyeN / N_GRID;
                for (int Y = hy; Y < hy + k && Y < dyeN; ++Y) {
                    for (int X = hx; X < hx + k && X < dyeN; ++X) {
                        dyeHi[Y * dyeN + X] *= fadeDecay;
                    }
                }
            }
        }
        return;
    }

    InjectCommon common;
    common.time = time;
    common.intensity = intensity;
    common.emitRadius = emitRadius;
    common.force = force;
    common.spreadDeg = spreadDeg;
    common.frontBombe = frontBombe;
    common.wakeWidth = wakeWidth;
    common.launchSpeed = launchSpeed;
    common.gradientPeriod = gradientPeriod;

    /* Colours of source point 1, shared with the source layer. */
    InjectColourSet colours1 = injectColourSet(colorMode, (float3)(tintR, tintG, tintB),
                                               (float3)(cAR, cAG, cAB), (float3)(cBR, cBG, cBB),
                                               mixAngDeg, randomAngDeg, 0.0f, 0.0f);

    float2 pointForce;
    float4 pointDeposit;

    if (enablePoint2) {
        InjectColourSet colours2 = injectColourSet(colorMode2, (float3)(tintR2, tintG2, tintB2),
                                                   (float3)(cAR2, cAG2, cAB2),
                                                   (float3)(cBR2, cBG2, cBB2),
                                                   mixAngDeg2, randomAngDeg2, 5.7f, 9.1f);
        InjectPoint point2 = {srcX2, srcY2, forceDir2X, forceDir2Y, rotation2Deg, 17.3f};
        if (injectPointEmission(x, y, point2, colours2, common, &pointForce, &pointDeposit)) {
            vel[idx] += pointForce;
            DYE_ADD(pointDeposit);
        }
    }

    /* A source layer replaces source point 1 wherever it is in use. */
    if (hasEdgeMap) {
        float4 e = edgeMap[idx];
        if (e.x > 0.01f) {
            float es = e.x * intensity;
            float2 n = injectRotate((float2)(e.y, e.z), (rotationDeg - 90.0f) * INJECT_DEG_TO_RAD);
            if (spreadDeg > 0.01f) {
                float r = injectSpreadHash(fx, fy, time, 0.0f);
                n = injectRotate(n, (r - 0.5f) * spreadDeg * INJECT_DEG_TO_RAD);
            }
            float flicker = sin(time * 2.0f + fx * 0.03f + fy * 0.07f) * 0.5f + 0.5f;
            es = es * (0.3f + 0.7f * flicker);
            vel[idx] += n * force * es * forceScale * launchSpeed;

            InjectColourSet layerColours = colours1;
            layerColours.centre = (float2)(srcPx, srcPy);
            layerColours.original = colorMap[idx].xyz;
            float3 c = injectColour(fx, fy, time, gradientPeriod, layerColours) * es;
            DYE_ADD((float4)(c, es * 0.40f * sqrt(launchSpeed)));
        }
        return;
    }

    InjectPoint point1 = {srcX, srcY, forceDirX, forceDirY, rotationDeg, 0.0f};
    if (injectPointEmission(x, y, point1, colours1, common, &pointForce, &pointDeposit)) {
        vel[idx] += pointForce;
        DYE_ADD(pointDeposit);
    }
#undef DYE_ADD
}
