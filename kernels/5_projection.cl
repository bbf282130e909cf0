
/* ---- Pressure projection ---- */

/* Solid fraction of a neighbour read through the clamped index. */
float solidAt(__global const float* collider, int hasCollider, int x, int y) {
    return solidFraction(collider, hasCollider, IDX(x, y));
}

/* Velocity component across a face: the neighbour's, blended by its solid
   fraction with the wall's value. A wall value of minus the cell's own
   component makes the face's mean zero, so Bounce 0 lets nothing through;
   each unit of bounce pushes the flow back by as much again. */
float faceVelocity(float neighbour, float own, float bounce, float solid) {
    return neighbour * (1.0f - solid) + (-(1.0f + bounce) * own) * solid;
}

__kernel void zarnet_divergence(__global float* div, __global const float2* vel,
                                __global const float* collider, int hasCollider,
                                float bounce) {
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= N_GRID || y >= N_GRID) return;
    int idx = IDX(x, y);

    if (solidAt(collider, hasCollider, x, y) > 0.95f) {
        div[idx] = 0.0f;
        return;
    }
    float2 c = vel[idx];
    float vR = faceVelocity(vel[IDX(x + 1, y)].x, c.x, bounce, solidAt(collider, hasCollider, x + 1, y));
    float vL = faceVelocity(vel[IDX(x - 1, y)].x, c.x, bounce, solidAt(collider, hasCollider, x - 1, y));
    float vU = faceVelocity(vel[IDX(x, y + 1)].y, c.y, bounce, solidAt(collider, hasCollider, x, y + 1));
    float vD = faceVelocity(vel[IDX(x, y - 1)].y, c.y, bounce, solidAt(collider, hasCollider, x, y - 1));
    div[idx] = -0.5f * (vR - vL + vU - vD);
}

/* Neighbour pressure; a solid neighbour mirrors the cell's own pressure. */
INLINE float mirroredPressure(float p, float solid, float pC) {
    return fma(p, 1.0f - solid, pC * solid);
}

/* One red-black half-sweep in place: only cells of parity `color` change, and
   they read only cells of the other parity (or themselves at the border).
   Every work-item computes and stores, the other parity storing back the value
   it read: no cell of that parity changes during the sweep, so those stores
   change nothing, and no per-cell branch is left. The sum and the blend are
   spelled out in the order the compiler gave the branching sweep (which it
   was free to reorder), so the pressure stays the same to the bit. */
__kernel void zarnet_pressure(__global float* pres, __global const float* div,
                              __global const float* collider, int hasCollider, int color) {
    #pragma clang fp reassociate(off)
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= N_GRID || y >= N_GRID) return;
    int idx = y * N_GRID + x;
    int iL = idx - (x > 0), iR = idx + (x < N_GRID - 1);
    int iD = idx - (y > 0 ? N_GRID : 0), iU = idx + (y < N_GRID - 1 ? N_GRID : 0);
    float pC = pres[idx];
    float p;
    if (hasCollider) {
        float pL = mirroredPressure(pres[iL], solidFraction(collider, 1, iL), pC);
        float pR = mirroredPressure(pres[iR], solidFraction(collider, 1, iR), pC);
        float pD = mirroredPressure(pres[iD], solidFraction(collider, 1, iD), pC);
        float pU = mirroredPressure(pres[iU], solidFraction(collider, 1, iU), pC);
        p = solidFraction(collider, 1, idx) > 0.95f ? 0.0f : (div[idx] + pL + (pR + pD) + pU) * 0.25f;
    } else {
        p = (div[idx] + pres[iL] + (pres[iR] + pres[iD]) + pres[iU]) * 0.25f;
    }
    pres[idx] = ((x + y) & 1) == color ? p : pC;
}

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
    float pR = pres[IDX(x + 1, y)], pL = pres[IDX(x - 1, y)];
    float pU = pres[IDX(x, y + 1)], pD = pres[IDX(x, y - 1)];
    if (hasCollider) {
        /* A solid neighbour mirrors the cell's own pressure, as in the
           relaxation: the 0 a solid cell stores is no pressure of the flow,
           and a jump to it would kick every cell beside the obstacle. */
        float pC = pres[idx];
        pR = mirroredPressure(pR, solidAt(collider, 1, x + 1, y), pC);
        pL = mirroredPressure(pL, solidAt(collider, 1, x - 1, y), pC);
        pU = mirroredPressure(pU, solidAt(collider, 1, x, y + 1), pC);
        pD = mirroredPressure(pD, solidAt(collider, 1, x, y - 1), pC);
    }
    v.x -= 0.5f * (pR - pL);
    v.y -= 0.5f * (pU - pD);
    if (s > 0.01f) v *= 1.0f - s;
    vel[idx] = v;
}
