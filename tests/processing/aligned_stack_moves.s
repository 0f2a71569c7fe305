# What the stack check must flag (the aligned 32- and 64-byte moves on the
# stack) and what it must let pass, as an object for Windows.
	.text
	.globl	spills
spills:
	vmovaps	%ymm0, 32(%rsp)
	vmovapd	64(%rbp), %ymm1
	vmovdqa	%ymm2, (%rsp,%rax,1)
	vmovdqa32	%zmm3, 128(%rsp)
	vmovdqa64	-64(%rbp), %zmm4{%k1}
	vmovups	%ymm0, 32(%rsp)
	vmovdqu64	%zmm1, 64(%rsp)
	vmovaps	%xmm2, 16(%rsp)
	vmovaps	%ymm3, (%rax)
	vmovdqa64	%zmm4, 64(%rcx)
	ret
