
/* Carries this step's low-resolution deposits onto the fine dye by a gather:
   a normalised Gaussian over the 5 x 5 low cells around each fine cell, so the
   emission arrives smooth and no work-item writes another's cell. */
/* Centre of fine cell h in low-resolution coordinates (low cell centres on
   whole numbers), and the low cell at the centre of its gather window. */
float fineToLow(int h, int hScale) {
    return ((float)h + 0.5f) / (float)hScale - 0.5f;
}

int fineToLowCell(int h, int hScale) {
    return (int)floor(fineToLow(h, hScale));
}

__kernel void zarnet_inject_hires(__global const float4* emit_buf, __global float4* dyeHi, int dyeN)
{
    __local int groupNearDeposit;
    int hx = get_global_id(0);
    int hy = get_global_id(1);
    int hScale = dyeN / N_GRID;
    /* A fine grid coarser than the low one has no cells to gather into. */
    if (hScale < 1) return;

    /* The gather is an average with positive weights: a cell with no positive
       density deposited in its window stays below the blend threshold and is
       left as it is. Most of the fine grid lies far from any emission, so one
       work-item looks over the window of the whole work-group first and the
       group skips the weighing when nothing was deposited there. */
    if (get_local_id(0) == 0 && get_local_id(1) == 0) {
        int gx = (int)(get_global_id(0) - get_local_id(0));
        int gy = (int)(get_global_id(1) - get_local_id(1));
        int x0 = max(fineToLowCell(gx, hScale) - 2, 0);
        int x1 = min(fineToLowCell(gx + (int)get_local_size(0) - 1, hScale) + 2, N_GRID - 1);
        int y0 = max(fineToLowCell(gy, hScale) - 2, 0);
        int y1 = min(fineToLowCell(gy + (int)get_local_size(1) - 1, hScale) + 2, N_GRID - 1);
        int near = 0;
        for (int ly = y0; ly <= y1; ++ly) {
            for (int lx = x0; lx <= x1; ++lx) near |= !(emit_buf[ly * N_GRID + lx].w <= 0.0f);
        }
        groupNearDeposit = near;
    }
    barrier(CLK_LOCAL_MEM_FENCE);
    if (!groupNearDeposit) return;
    if (hx >= dyeN || hy >= dyeN) return;

    float lxf = fineToLow(hx, hScale);
    float lyf = fineToLow(hy, hScale);
    int lxi = (int)floor(lxf);
    int lyi = (int)floor(lyf);

    /* The Gaussian is separable: exp(-(dx^2 + dy^2)) = exp(-dx^2) exp(-dy^2),
       so five exponentials per axis serve all 25 taps. */
    float wx[5];
    float wy[5];
    for (int i = 0; i < 5; ++i) {
        float ddx = (float)(lxi - 2 + i) - lxf;
        float ddy = (float)(lyi - 2 + i) - lyf;
        wx[i] = exp(-ddx * ddx);
        wy[i] = exp(-ddy * ddy);
    }

    float4 total = (float4)(0.0f);
    float wSum = 0.0f;
    for (int j = 0; j < 5; ++j) {
        int ly = lyi - 2 + j;
        if (ly < 0 || ly >= N_GRID) continue;
        for (int i = 0; i < 5; ++i) {
            int lx = lxi - 2 + i;
            if (lx < 0 || lx >= N_GRID) continue;
            float w = wx[i] * wy[j];
            total = total + emit_buf[ly * N_GRID + lx] * w;
            wSum = wSum + w;
        }
    }
    if (wSum > 0.001f) total = total / wSum;
    if (total.w < 0.0001f) return;

    int hIdx = hy * dyeN + hx;
    dyeHi[hIdx] = blendDeposit(dyeHi[hIdx], total);
}
